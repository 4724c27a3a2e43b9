#pragma once

// Which of ffmpeg's screen grabbers reads this platform's screen, and the name it is given.
// The argument builders (recorder/capture_args.h, ffmpeg/screenshot.h) write each grabber's
// arguments; core code asks here which of them applies instead of naming a display itself.

#include <string>

namespace vimlo::platform {

enum class ScreenGrabber {
    X11Grab,            // x11grab of the X display
    DesktopDuplication, // the program's Windows build: Desktop Duplication, GDI as its fallback
};

struct ScreenInput {
    ScreenGrabber grabber { ScreenGrabber::X11Grab };
    std::string screen_name; // the X display (":0") for x11grab; the Windows grabbers take none
    bool operator==(ScreenInput const&) const = default;
};

// The screen grabber of this platform and the screen it reads.
ScreenInput screen_input();

} // namespace vimlo::platform
