#pragma once

#include "enumerate/screen_rect.h"
#include "platform/display.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

struct MonitorInfo {
    std::string id; // the position in this enumeration: "0", "1", ...
    std::string name;
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool is_primary { false };
    bool operator==(MonitorInfo const&) const = default;
};

// Every monitor, asked afresh; never empty (a 1920 by 1080 primary stands in when the
// system reports none). The forms without a Display ask the system's.
std::vector<MonitorInfo> enumerate_monitors(platform::Display&);
std::vector<MonitorInfo> enumerate_monitors();

// The monitor with this id, else the primary, else the first.
std::optional<ScreenRect> find_monitor(platform::Display&, std::optional<std::string> const& id);
std::optional<ScreenRect> find_monitor(std::optional<std::string> const& id);

// The first monitor holding the point (right and bottom edges excluded), else the primary,
// else the first, else 0, 0, 1920 by 1080.
ScreenRect monitor_at_point(platform::Display&, std::int32_t x, std::int32_t y);
ScreenRect monitor_at_point(std::int32_t x, std::int32_t y);

// The rectangle that holds every monitor; 0, 0, 0 by 0 when it cannot be read.
ScreenRect virtual_screen_rect(platform::Display&);
ScreenRect virtual_screen_rect();

// {"id","name","width","height","x","y","isPrimary"}.
nlohmann::ordered_json serialize_monitor_info(MonitorInfo const&);
nlohmann::ordered_json serialize_monitor_infos(std::vector<MonitorInfo> const&);

} // namespace vimlo
