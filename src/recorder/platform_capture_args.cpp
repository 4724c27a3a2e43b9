/*
 * Picks which builder makes a capture child's arguments, by the platform's grabber and, for the
 * screen, by whether its first way or its fallback is wanted. It starts nothing itself.
 */
#include "recorder/platform_capture_args.h"

namespace vimlo {

std::vector<std::string> screen_capture_args(platform::ScreenInput const& input, Grabber grabber, ScreenRect const& clipped,
    std::function<std::vector<MonitorInfo>()> const& monitors, ScreenCaptureArgs const& capture)
{
    bool const first = grabber == Grabber::First;
    switch (input.grabber) {
    case platform::ScreenGrabber::X11Grab:
        if (first)
            return x11grab_monitor_capture_args(input.screen_name, crop_on_monitor(clipped, monitors()), capture);
        // The fallback passes the rectangle on as it is, so the monitors are not listed for it.
        return x11grab_region_capture_args(input.screen_name, clipped, capture);
    case platform::ScreenGrabber::DesktopDuplication:
        if (first)
            return ddagrab_capture_args(crop_on_monitor(clipped, monitors()), capture);
        return gdigrab_capture_args(clipped, capture);
    }
    // Only a grabber outside the two cases gets here, and its list is empty.
    return {};
}

std::vector<std::string> webcam_capture_args(platform::CameraInput input, platform::VideoDevice const& camera,
    WebcamCaptureArgs const& capture)
{
    // DirectShow is given the camera's name; any other input goes to V4L2 with the camera's node.
    if (input == platform::CameraInput::DirectShow)
        return dshow_webcam_capture_args(camera.name, capture);
    return v4l2_webcam_capture_args(camera.node, capture);
}

} // namespace vimlo
