/*
 * Flags one entry of a monitor list as primary, in place, unless a readable entry already has the
 * flag.
 */
#include "platform/primary_monitor.h"

#include <algorithm>

namespace vimlo::platform {

void mark_origin_monitor_primary_if_none(std::vector<std::optional<MonitorRecord>>& monitors)
{
    auto const readable = [](auto const& monitor) { return monitor.has_value(); };
    if (std::ranges::any_of(monitors, [](auto const& monitor) { return monitor && monitor->primary; }))
        return;
    auto at_origin = std::ranges::find_if(monitors, [](auto const& monitor) {
        return monitor && monitor->rect.x == 0 && monitor->rect.y == 0;
    });
    if (at_origin == monitors.end())
        at_origin = std::ranges::find_if(monitors, readable);
    // An empty list, or one with no readable entry, ends at end() and stays unchanged.
    if (at_origin != monitors.end())
        (*at_origin)->primary = true;
}

}
