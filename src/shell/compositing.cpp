/*
 * Reports GDK's answer for the default screen, with no screen counting as not composited, and
 * builds the script that sets it on a page at once or when its DOM is ready.
 */
#include "shell/compositing.h"

namespace vimlo::shell {

bool screen_is_composited()
{
    // GDK follows the owner of _NET_WM_CM_S<screen> on X11.
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

std::string composited_flag_script(bool composited)
{
    std::string const value = composited ? "true" : "false";
    return "(() => { const set = () => { document.documentElement.dataset.composited = '" + value + "'; };"
           " if (document.documentElement) set(); else document.addEventListener('DOMContentLoaded', set, { once: true }); })();";
}

} // namespace vimlo::shell
