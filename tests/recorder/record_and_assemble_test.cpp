/*
 * Records two short stretches of the X screen, each with its own capture process, and hands the
 * segments and a generated WAV to place_stopped_take, which turns them into a single MP4. The
 * result is then probed for codecs, size, length and the position of its index. Without a display
 * the test is skipped.
 */
#include "ffmpeg/assemble.h"
#include "platform/platform.h"
#include "recorder/screen_capture.h"
#include "recorder/take_placing.h"

#include "support/media.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace vimlo {
namespace {

using namespace std::chrono_literals;

// A recording of two stretches with a pause between them, as a session makes it.
TEST(RecordAndAssemble, TwoScreenSegmentsAndAWavBecomeOneFastStartRecording)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    test::TestWindow window("Vimlo recorded window", 100, 100, 500, 400);
    test::TempDir root;
    // The space and the apostrophe end up in the segment, WAV and recording paths, so a step that
    // quotes a path wrongly fails here.
    auto const work = root.path() / "Videos it's" / ".vimlo-session-20260101-120000";
    std::filesystem::create_directories(work);
    // The odd 801 by 601 comes out as 800 by 600, which the size checks at the end expect.
    CaptureSettings const settings { .mode = "region", .region = ScreenRect { 50, 50, 801, 601 }, .fps = 30 };

    std::vector<std::filesystem::path> segments;
    for (std::uint32_t index = 0; index < 2; ++index) {
        auto segment = start_screen_segment(settings, work, index);
        ASSERT_TRUE(segment.is_ok()) << segment.error().text();
        std::this_thread::sleep_for(1500ms);
        std::optional<CaptureProcess> slot = std::move(segment.value().process);
        stop_ffmpeg(slot);
        segments.push_back(segment.value().path);
        std::this_thread::sleep_for(300ms); // the pause
    }
    // The segments' own lengths are the yardstick, not twice 1.5 s, so neither the capture's
    // start-up time nor the 300 ms pause counts against the tolerance.
    double stretches = 0;
    for (auto const& segment : segments) {
        auto const probe = test::probe_media(segment);
        ASSERT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" }) << segment;
        stretches += test::duration_of(probe);
    }
    test::make_wav(work / "system.wav", 10);

    auto const recording = root.path() / "Videos it's" / "vimlo-20260101-120010.mp4";
    auto const placed = place_stopped_take({ segments, {}, { work / "system.wav" } }, work, recording, std::nullopt);
    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_EQ(placed.value().path, recording);

    auto const probe = test::probe_media(recording);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" });
    EXPECT_EQ(probe["streams"][0]["width"], 800);
    EXPECT_EQ(probe["streams"][0]["height"], 600);
    EXPECT_NEAR(test::duration_of(probe), stretches, 0.25);
    EXPECT_TRUE(test::index_before_media_data(recording));
}

} // namespace
} // namespace vimlo
