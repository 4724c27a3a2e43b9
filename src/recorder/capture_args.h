#pragma once

// The argument lists of the capture children. Pure functions: the X11 grabbers that this
// build runs and the Windows grabbers (Desktop Duplication, GDI, DirectShow) of the
// program's Windows build, kept side by side so that both stay exact.

#include "enumerate/monitors.h"
#include "enumerate/screen_rect.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vimlo {

enum class MousePointer { Drawn, Hidden };

// The part of the span [start, start + length) that lies in [bound_start, bound_start +
// bound_length): where it begins and its length, evened, 2 when less than 3 is left (then it
// begins where the span does, or at the bound). In 64 bits: the inputs are any signed 32-bit
// values, and their sums are not.
struct SpanCut {
    std::int64_t start { 0 };
    std::int32_t length { 0 };
};
SpanCut cut_span(std::int64_t start, std::int64_t length, std::int64_t bound_start, std::int64_t bound_length);

// The grab of one whole monitor cropped to the capture rectangle.
struct MonitorCrop {
    std::size_t output_index { 0 }; // the monitor's position in the enumeration
    ScreenRect monitor;
    std::int32_t x { 0 }; // the crop's corner, relative to the monitor's
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool operator==(MonitorCrop const&) const = default;
    // The crop in the coordinates of the virtual screen.
    ScreenRect on_screen() const;
};

// The monitor that holds the centre of the (clipped) rectangle, else the first, and the part of
// the rectangle that lies on it, evened (2 by 2 when nothing does).
MonitorCrop crop_on_monitor(ScreenRect const& clipped, std::vector<MonitorInfo> const& monitors);

struct ScreenCaptureArgs {
    std::uint32_t fps { 30 };
    MousePointer pointer { MousePointer::Drawn };
    std::string encoder;
    std::vector<std::string> encoder_args;
    std::filesystem::path segment;
};

// x11grab of the whole monitor, cropped (the first grabber of this build).
std::vector<std::string> x11grab_monitor_capture_args(std::string const& display_name, MonitorCrop const&,
    ScreenCaptureArgs const&);
// x11grab of the rectangle itself (the fallback of this build).
std::vector<std::string> x11grab_region_capture_args(std::string const& display_name, ScreenRect const& clipped,
    ScreenCaptureArgs const&);
// Windows: Desktop Duplication through lavfi, then GDI.
std::vector<std::string> ddagrab_capture_args(MonitorCrop const&, ScreenCaptureArgs const&);
std::vector<std::string> gdigrab_capture_args(ScreenRect const& clipped, ScreenCaptureArgs const&);

struct WebcamCaptureArgs {
    std::string encoder;
    std::vector<std::string> encoder_args;
    std::filesystem::path segment;
};

std::vector<std::string> v4l2_webcam_capture_args(std::filesystem::path const& device, WebcamCaptureArgs const&);
// Windows: the DirectShow device of that name.
std::vector<std::string> dshow_webcam_capture_args(std::string const& device_name, WebcamCaptureArgs const&);

// The video devices that "ffmpeg -list_devices true -f dshow -i dummy" names in its text:
// what lies between the first and the last double quote of each "(video)" line.
std::vector<std::string> dshow_video_device_names(std::string_view listing);

// The device name to use: the wanted one when listed byte for byte, else the first.
std::optional<std::string> pick_webcam(std::vector<std::string> const& names, std::optional<std::string> const& wanted);

} // namespace vimlo
