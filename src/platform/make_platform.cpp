/*
 * Builds the X11 display, the PulseAudio layer and the X11 input as function-local statics,
 * constructed before the Platform whose references name them.
 */
#include "platform/platform.h"

#include "platform/pulse/pulse_audio.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_input.h"

namespace vimlo::platform {

Platform const& system_platform()
{
    static X11Display display;
    static PulseAudio audio;
    static X11Input input;
    static Platform const platform {
        .display = display,
        .audio = audio,
        .input = input,
    };
    return platform;
}

} // namespace vimlo::platform
