/*
 * Checks the time limit on listing webcams, the passing over of files that are no cameras, and the
 * cases in which no webcam segment starts. The cameras are made up and the folders temporary, so
 * no real device is needed.
 */
#include "recorder/webcam_capture.h"

#include "platform/v4l2/video_devices.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace vimlo {
namespace {

using namespace std::chrono_literals;

TEST(WebcamList, ASlowListingCountsAsNoCamera)
{
    auto const cameras = list_webcams_within(50ms, [] {
        // The listing takes twenty times the 50ms it is given, so its camera must not show up in
        // the answer.
        std::this_thread::sleep_for(1s);
        return std::vector<platform::VideoDevice> { { "/dev/video0", "Late Camera" } };
    });
    EXPECT_TRUE(cameras.empty());
}

TEST(WebcamList, AnAnswerInTimeIsTaken)
{
    std::vector<platform::VideoDevice> const listed { { "/dev/video4", "USB Camera" } };
    EXPECT_EQ(list_webcams_within(3s, [&] { return listed; }), listed);
}

TEST(WebcamList, NodesThatAreNoCamerasArePassedOver)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "video0") << "not a device";
    std::ofstream(folder.path() / "videox") << "not a node name";
    EXPECT_TRUE(platform::list_video_capture_devices(folder.path()).empty());
}

TEST(WebcamSegment, NoneWhenOffOrWithoutACamera)
{
    test::TempDir folder;
    std::vector<platform::VideoDevice> const cameras { { "/dev/video0", "USB Camera" } };
    EXPECT_FALSE(start_webcam_segment({ .webcam_enabled = false }, folder.path(), 0, cameras).has_value());
    EXPECT_FALSE(start_webcam_segment({ .webcam_enabled = true }, folder.path(), 0, {}).has_value());
    // A start that yields no segment must not leave a file behind either.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

} // namespace
} // namespace vimlo
