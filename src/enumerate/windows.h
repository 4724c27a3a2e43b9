#pragma once

#include "enumerate/screen_rect.h"
#include "platform/display.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// A top-level window as the display server names it (an X window id here).
using WindowHandle = std::int64_t;

struct WindowInfo {
    std::string id; // the handle as signed decimal text
    std::string title;
    std::string process_name; // the program's file name, or "unknown"
    bool operator==(WindowInfo const&) const = default;
};

inline constexpr std::size_t max_listed_windows = 40;

// The visible top-level windows with a title that is not blank, topmost first, at most 40.
// The forms without a Display ask the system's.
std::vector<WindowInfo> list_windows(platform::Display&);
std::vector<WindowInfo> list_windows();

// The window's outer rectangle (its frame included), or none when the handle names no window.
std::optional<ScreenRect> window_rect(platform::Display&, WindowHandle);
std::optional<ScreenRect> window_rect(WindowHandle);

// {"id","title","processName"}.
nlohmann::ordered_json serialize_window_info(WindowInfo const&);
nlohmann::ordered_json serialize_window_infos(std::vector<WindowInfo> const&);

} // namespace vimlo
