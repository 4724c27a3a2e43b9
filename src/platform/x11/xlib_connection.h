#pragma once

#include <X11/Xlib.h>

#include <memory>

namespace vimlo::platform {

// One Xlib connection to the display named by $DISPLAY, closed when the owner goes away.
// Used by one thread at a time. Only requests that the server cannot refuse are sent
// through it: Xlib reports errors through a process-wide handler that the toolkit owns too.
class XlibConnection {
public:
    // nullptr when there is no display to connect to.
    static std::unique_ptr<XlibConnection> open();

    ~XlibConnection();
    XlibConnection(XlibConnection const&) = delete;
    XlibConnection& operator=(XlibConnection const&) = delete;

    ::Display* get() const { return m_display; }
    ::Window root() const { return DefaultRootWindow(m_display); }

private:
    explicit XlibConnection(::Display* display)
        : m_display(display)
    {
    }

    ::Display* m_display;
};

} // namespace vimlo::platform
