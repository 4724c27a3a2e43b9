#include "platform/platform.h"

#include "platform/x11/x11_display.h"

namespace vimlo::platform {

Platform const& system_platform()
{
    static X11Display display;
    static Platform const platform {
        .display = display,
    };
    return platform;
}

} // namespace vimlo::platform
