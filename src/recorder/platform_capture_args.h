#pragma once

// The capture children's arguments for the grabbers of the platform the program runs on
// (platform/screen_input.h, platform/camera.h), built by the pure builders of capture_args.h.

#include "enumerate/monitors.h"
#include "enumerate/screen_rect.h"
#include "platform/camera.h"
#include "platform/screen_input.h"
#include "recorder/capture_args.h"
#include "recorder/screen_capture.h"

#include <functional>
#include <string>
#include <vector>

namespace vimlo {

// The screen capture of the clipped rectangle: the grabber's first way (the whole monitor
// that holds the rectangle, cropped) or its fallback (the rectangle itself). `monitors` is
// asked only by a way that crops a monitor.
std::vector<std::string> screen_capture_args(platform::ScreenInput const&, Grabber, ScreenRect const& clipped,
    std::function<std::vector<MonitorInfo>()> const& monitors, ScreenCaptureArgs const&);

// The webcam capture of this camera.
std::vector<std::string> webcam_capture_args(platform::CameraInput, platform::VideoDevice const&, WebcamCaptureArgs const&);

} // namespace vimlo
