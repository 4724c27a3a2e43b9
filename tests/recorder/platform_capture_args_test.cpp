/*
 * Checks that the platform's grabber or camera input, given as plain data, selects the right
 * builder of the child's arguments. Expected values come from calling that builder directly, so a
 * wrong choice or a mixed-up parameter shows, while a mistake inside a builder would appear on
 * both sides and pass. Nothing is captured and no child is started. The screen cases share one
 * rectangle, monitor list and capture setting.
 */
#include "recorder/platform_capture_args.h"

#include "ffmpeg/screenshot.h"
#include "support/fake_program.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

using Args = std::vector<std::string>;
using platform::ScreenGrabber;

std::vector<MonitorInfo> const two_monitors {
    { "0", "left", 1920, 1080, 0, 0, true },
    { "1", "right", 2560, 1440, 1920, 0, false },
};
ScreenRect const clipped { 2000, 100, 800, 600 };
// Computed from the two constants above during start-up, so it must stay below them. The rectangle
// spans x 2000 to 2800, wholly on the right monitor, which begins at 1920: 80 pixels in from its
// left edge and 100 down.
MonitorCrop const crop = crop_on_monitor(clipped, two_monitors);
ScreenCaptureArgs const capture { .fps = 30,
    .pointer = MousePointer::Hidden,
    .encoder = "libx264",
    .encoder_args = { "-preset", "veryfast", "-crf", "21" },
    .segment = "/s/seg-000.mp4" };

// One row: the platform's grabber and the way of grabbing, the builder that must write the
// child's arguments, and whether that way crops a monitor (and so lists the monitors).
struct GrabberCase {
    // Also becomes the test's name through case_name_from, so each row needs a distinct one.
    char const* what;
    ScreenGrabber grabber;
    Grabber way;
    Args expected;
    bool lists_monitors;
};

class ScreenCaptureOfPlatform : public testing::TestWithParam<GrabberCase> { };

TEST_P(ScreenCaptureOfPlatform, TakesThePlatformsGrabberAndListsMonitorsOnlyToCrop)
{
    int listings = 0;
    // Passed as a callable so that the test can count how often the monitors are asked for.
    auto const monitors = [&] {
        ++listings;
        return two_monitors;
    };
    EXPECT_EQ(screen_capture_args({ GetParam().grabber, ":7" }, GetParam().way, clipped, monitors, capture), GetParam().expected);
    // An exact count: a crop lists once, and a grab by plain rectangle never does.
    EXPECT_EQ(listings, GetParam().lists_monitors ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Grabbers, ScreenCaptureOfPlatform,
    testing::Values(
        GrabberCase { "x11grab first crops the monitor", ScreenGrabber::X11Grab, Grabber::First,
            x11grab_monitor_capture_args(":7", crop, capture), true },
        GrabberCase { "x11grab fallback grabs the rectangle", ScreenGrabber::X11Grab, Grabber::Fallback,
            x11grab_region_capture_args(":7", clipped, capture), false },
        GrabberCase { "desktop duplication first crops the output", ScreenGrabber::DesktopDuplication, Grabber::First,
            ddagrab_capture_args(crop, capture), true },
        GrabberCase { "gdi is the windows fallback", ScreenGrabber::DesktopDuplication, Grabber::Fallback,
            gdigrab_capture_args(clipped, capture), false }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(ScreenshotOfPlatform, TakesThePlatformsGrabber)
{
    ScreenRect const rect { 960, 0, 960, 1080 };
    EXPECT_EQ(screenshot_args({ ScreenGrabber::X11Grab, ":3" }, rect, "/p/shot.png"), x11grab_screenshot_args(":3", rect, "/p/shot.png"));
    EXPECT_EQ(screenshot_args({ ScreenGrabber::X11Grab, ":3" }, std::nullopt, "/p/shot.png"),
        x11grab_screenshot_args(":3", std::nullopt, "/p/shot.png"));
    EXPECT_EQ(screenshot_args({ ScreenGrabber::DesktopDuplication, "" }, rect, "shot.png"), gdigrab_screenshot_args(rect, "shot.png"));
}

TEST(WebcamOfPlatform, OpensTheNodeOrTheName)
{
    WebcamCaptureArgs const webcam { "libx264", { "-preset", "veryfast", "-crf", "21" }, "/s/cam-002.mp4" };
    // Path and name differ, so handing either input the wrong one fails the comparison.
    platform::VideoDevice const camera { "/dev/video2", "Integrated Camera" };
    EXPECT_EQ(webcam_capture_args(platform::CameraInput::Video4Linux2, camera, webcam),
        v4l2_webcam_capture_args("/dev/video2", webcam));
    EXPECT_EQ(webcam_capture_args(platform::CameraInput::DirectShow, camera, webcam),
        dshow_webcam_capture_args("Integrated Camera", webcam));
}

} // namespace
} // namespace vimlo
