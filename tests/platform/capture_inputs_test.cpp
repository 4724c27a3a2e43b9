// The capture inputs this build's backends answer with: x11grab of the display the program
// talks to, and Video4Linux2's cameras.
#include "platform/camera.h"
#include "platform/screen_input.h"
#include "platform/v4l2/video_devices.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vimlo {
namespace {

struct DisplayCase {
    char const* what;
    char const* display; // nullptr: unset
    char const* screen_name;
};

class ScreenInputOfX11 : public testing::TestWithParam<DisplayCase> { };

TEST_P(ScreenInputOfX11, IsX11GrabOfTheDisplay)
{
    char const* saved = std::getenv("DISPLAY");
    // Copied, because the pointer from getenv may no longer be valid once the variable is changed.
    std::optional<std::string> const old = saved ? std::optional<std::string>(saved) : std::nullopt;
    if (GetParam().display)
        setenv("DISPLAY", GetParam().display, 1);
    else
        unsetenv("DISPLAY");
    auto const input = platform::screen_input();
    // Restored before the check, so later tests in this process see the old value even when the
    // expectation fails. A variable that was unset is unset again, not left empty.
    if (old)
        setenv("DISPLAY", old->c_str(), 1);
    else
        unsetenv("DISPLAY");

    EXPECT_EQ(input, (platform::ScreenInput { platform::ScreenGrabber::X11Grab, GetParam().screen_name }));
}

// An empty variable and a missing one are separate cases that must both fall back to :0.
INSTANTIATE_TEST_SUITE_P(Displays, ScreenInputOfX11,
    testing::Values(DisplayCase { "named", ":42.0", ":42.0" }, DisplayCase { "empty", "", ":0" },
        DisplayCase { "unset", nullptr, ":0" }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(CameraOfV4l2, ListsTheDeviceNodesAndOpensThemThroughV4l2)
{
    EXPECT_EQ(platform::camera_input(), platform::CameraInput::Video4Linux2);
    // Compares two listings of the same machine, so no camera is needed: two empty lists are equal
    // as well.
    EXPECT_EQ(platform::list_cameras(), platform::list_video_capture_devices("/dev"));
}

} // namespace
} // namespace vimlo
