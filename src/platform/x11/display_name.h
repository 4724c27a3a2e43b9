#pragma once

#include <string>

namespace vimlo::platform {

// The X display this program talks to, as ffmpeg's x11grab input names it (":0" when the
// environment names none).
std::string x11_display_name();

} // namespace vimlo::platform
