#pragma once

// Whether a compositing manager draws the screen, told to the pages. Without one (it would own
// the selection _NET_WM_CM_S<screen>), the transparent pixels of a window with an alpha channel
// are painted black, so a page must not rely on them: the document element carries
// data-composited="true" or "false" from the start and follows every change.

#include <gtk/gtk.h>

#include <string>

namespace vimlo::shell {

// Main thread only.
bool screen_is_composited();

// Script that sets the document element's data-composited attribute.
std::string composited_flag_script(bool composited);

} // namespace vimlo::shell
