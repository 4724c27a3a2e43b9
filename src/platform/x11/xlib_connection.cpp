/*
 * Opens the default display through Xlib, giving null on failure, and closes it when the owning
 * object is destroyed.
 */
#include "platform/x11/xlib_connection.h"

namespace vimlo::platform {

std::unique_ptr<XlibConnection> XlibConnection::open()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    return std::unique_ptr<XlibConnection>(new XlibConnection(display));
}

XlibConnection::~XlibConnection()
{
    XCloseDisplay(m_display);
}

} // namespace vimlo::platform
