#pragma once

#include "platform/display.h"

#include <optional>
#include <vector>

namespace vimlo::platform {

// X servers often have no primary output set (Xvfb, many multi-monitor setups), while the rest
// of the program, like the desktop it was designed for, expects exactly one primary monitor:
// the one whose top-left corner is the origin of the virtual screen. When none is flagged, that
// monitor is marked, else the first readable one.
void mark_origin_monitor_primary_if_none(std::vector<std::optional<MonitorRecord>>& monitors);

}
