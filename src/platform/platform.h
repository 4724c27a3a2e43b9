#pragma once

// The operating-system layer the rest of the program runs on. make_platform.cpp is the one
// place that picks the implementations; everything above asks system_platform() for them.

#include "platform/audio.h"
#include "platform/display.h"
#include "platform/input.h"

namespace vimlo::platform {

struct Platform {
    Display& display;
    Audio& audio;
    Input& input;
};

// The real layer of this machine (X11 and PulseAudio), created on first use and alive until
// the process ends. Safe to call from any thread.
Platform const& system_platform();

} // namespace vimlo::platform
