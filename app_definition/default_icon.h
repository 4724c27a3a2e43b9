#pragma once

#include "shell/definition.h"

namespace vimlo::shell {

// 32 by 32 RGBA: a red record dot on a dark rounded square.
Icon default_window_icon();

} // namespace vimlo::shell
