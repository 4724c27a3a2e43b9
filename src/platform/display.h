#pragma once

// What the program asks of the display server: the monitors, the top-level windows and
// their rectangles. Each call asks the server afresh; nothing is kept between calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::platform {

// Physical pixels on the root of all monitors (the virtual screen).
struct Rect {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool operator==(Rect const&) const = default;
};

struct MonitorRecord {
    std::string device_name; // the output's name, valid UTF-8
    Rect rect;               // the whole monitor, panels included
    bool primary { false };
};

struct WindowRecord {
    std::int64_t handle { 0 };
    bool visible { false };
    std::string title; // valid UTF-8, as the window reports it; empty when it has none
    std::optional<std::uint32_t> process_id;
};

class Display {
public:
    virtual ~Display() = default;

    // Every monitor in the server's order; nullopt stands for a monitor whose information
    // could not be read. Empty when there is no server or it reports none.
    virtual std::vector<std::optional<MonitorRecord>> monitors() = 0;
    // The top-level windows, topmost first.
    virtual std::vector<WindowRecord> top_level_windows() = 0;
    // The full path of the program that runs as this process, when it can be read.
    virtual std::optional<std::string> process_image_path(std::uint32_t process_id) = 0;
    // The outer rectangle of a window, its window-manager frame included.
    virtual std::optional<Rect> window_rect(std::int64_t handle) = 0;
    // The rectangle that holds every monitor; nullopt when there is no server.
    virtual std::optional<Rect> virtual_screen() = 0;
    // Restores a minimised window and asks the window manager to bring it to the front.
    // Nothing is reported: a handle that names no window is passed over.
    virtual void restore_and_activate(std::int64_t handle) = 0;
};

} // namespace vimlo::platform
