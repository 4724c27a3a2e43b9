#pragma once

#include "shell/definition.h"

#include <cstdint>

namespace vimlo::shell {

// The application's icon at any size, RGBA: a red record dot on a dark rounded square, with
// edges smoothed by coverage. Every installed icon and the window icon are drawn from it.
Icon draw_app_icon(std::uint32_t size);

// 32 by 32: the icon of every window that has none of its own.
Icon default_window_icon();

} // namespace vimlo::shell
