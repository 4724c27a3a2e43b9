/*
 * Turns the platform's monitor records into MonitorInfo values and answers lookups by id or by
 * point from them. Both lookups enumerate again on each call and keep no state, so their answers
 * follow the current layout. They copy the chosen monitor into a ScreenRect before the local list
 * goes away. The forms without a Display pass in the system platform's one.
 */
#include "enumerate/monitors.h"

#include "platform/platform.h"

#include <fmt/format.h>

namespace vimlo {

namespace {

constexpr ScreenRect default_screen { 0, 0, 1920, 1080 };

MonitorInfo fallback_monitor()
{
    return MonitorInfo {
        .id = "0",
        .name = "주 모니터",
        .width = default_screen.width,
        .height = default_screen.height,
        .x = default_screen.x,
        .y = default_screen.y,
        .is_primary = true,
    };
}

ScreenRect rect_of(MonitorInfo const& monitor)
{
    return ScreenRect { monitor.x, monitor.y, monitor.width, monitor.height };
}

// The pointer leads into the caller's vector, so it holds only while that vector lives unchanged.
// Null means the vector is empty.
MonitorInfo const* first_primary_or_first(std::vector<MonitorInfo> const& monitors)
{
    for (auto const& monitor : monitors) {
        if (monitor.is_primary)
            return &monitor;
    }
    return monitors.empty() ? nullptr : &monitors.front();
}

// The sums are made in 64 bits, so a monitor near the int32 limit cannot overflow. With x 1920 and
// width 1920 it holds 1920 to 3839; 3840 falls to a neighbour, so adjoining monitors never share a
// point.
bool contains(MonitorInfo const& monitor, std::int64_t x, std::int64_t y)
{
    return monitor.x <= x && x < std::int64_t(monitor.x) + monitor.width
        && monitor.y <= y && y < std::int64_t(monitor.y) + monitor.height;
}

}

std::vector<MonitorInfo> enumerate_monitors(platform::Display& display)
{
    std::vector<MonitorInfo> result;
    for (auto const& record : display.monitors()) {
        if (!record)
            continue; // unreadable: left out, and the ids after it stay consecutive
        // The id is the count of monitors kept so far: if the first of three records is
        // unreadable, the other two become "0" and "1".
        MonitorInfo monitor {
            .id = std::to_string(result.size()),
            .name = {},
            .width = record->rect.width,
            .height = record->rect.height,
            .x = record->rect.x,
            .y = record->rect.y,
            .is_primary = record->primary,
        };
        monitor.name = monitor.is_primary
            ? fmt::format("주 모니터 ({}×{})", monitor.width, monitor.height)
            : fmt::format("{} ({}×{})", record->device_name, monitor.width, monitor.height);
        result.push_back(std::move(monitor));
    }
    if (result.empty())
        result.push_back(fallback_monitor());
    return result;
}

std::vector<MonitorInfo> enumerate_monitors()
{
    return enumerate_monitors(platform::system_platform().display);
}

// An id that matches nothing falls through to the same choice as no id. Ids are positions, so one
// kept from an earlier enumeration can name another monitor once the layout changes.
std::optional<ScreenRect> find_monitor(platform::Display& display, std::optional<std::string> const& id)
{
    auto monitors = enumerate_monitors(display);
    if (id) {
        for (auto const& monitor : monitors) {
            if (monitor.id == *id)
                return rect_of(monitor);
        }
    }
    if (auto const* monitor = first_primary_or_first(monitors))
        return rect_of(*monitor);
    return std::nullopt;
}

std::optional<ScreenRect> find_monitor(std::optional<std::string> const& id)
{
    return find_monitor(platform::system_platform().display, id);
}

ScreenRect monitor_at_point(platform::Display& display, std::int32_t x, std::int32_t y)
{
    // One list serves both the search and the fallback, so the two cannot see different layouts.
    auto monitors = enumerate_monitors(display);
    for (auto const& monitor : monitors) {
        if (contains(monitor, x, y))
            return rect_of(monitor);
    }
    if (auto const* monitor = first_primary_or_first(monitors))
        return rect_of(*monitor);
    return default_screen;
}

ScreenRect monitor_at_point(std::int32_t x, std::int32_t y)
{
    return monitor_at_point(platform::system_platform().display, x, y);
}

ScreenRect virtual_screen_rect(platform::Display& display)
{
    auto rect = display.virtual_screen();
    if (!rect)
        return {};
    return ScreenRect { rect->x, rect->y, rect->width, rect->height };
}

ScreenRect virtual_screen_rect()
{
    return virtual_screen_rect(platform::system_platform().display);
}

nlohmann::ordered_json serialize_monitor_info(MonitorInfo const& monitor)
{
    return nlohmann::ordered_json {
        { "id", monitor.id },
        { "name", monitor.name },
        { "width", monitor.width },
        { "height", monitor.height },
        { "x", monitor.x },
        { "y", monitor.y },
        { "isPrimary", monitor.is_primary },
    };
}

nlohmann::ordered_json serialize_monitor_infos(std::vector<MonitorInfo> const& monitors)
{
    // Starting from an explicit array makes an empty list serialize as [] rather than null.
    auto array = nlohmann::ordered_json::array();
    for (auto const& monitor : monitors)
        array.push_back(serialize_monitor_info(monitor));
    return array;
}

} // namespace vimlo
