#include "platform/screen_input.h"

#include "platform/x11/display_name.h"

namespace vimlo::platform {

ScreenInput screen_input()
{
    return { ScreenGrabber::X11Grab, x11_display_name() };
}

} // namespace vimlo::platform
