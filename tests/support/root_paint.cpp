/*
 * Draws on the X root window over a connection opened and closed within each call, and does
 * nothing when no display can be opened.
 */
#include "support/root_paint.h"

#include <X11/Xlib.h>

namespace vimlo::test {

void paint_root(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t rgb)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    ::Window const root = DefaultRootWindow(display);
    GC gc = XCreateGC(display, root, 0, nullptr);
    // By default child windows clip drawing on their parent; this mode paints across them.
    XSetSubwindowMode(display, gc, IncludeInferiors);
    XSetForeground(display, gc, rgb);
    XFillRectangle(display, root, gc, x, y, width, height);
    XFreeGC(display, gc);
    // Waits until the server has handled the requests, so the colour is drawn on return.
    XSync(display, False);
    XCloseDisplay(display);
}

void set_root_background(std::uint32_t rgb)
{
    ::Display* display = XOpenDisplay(nullptr);
    if (!display)
        return;
    ::Window const root = DefaultRootWindow(display);
    XSetWindowBackground(display, root, rgb);
    // A new background repaints nothing by itself; clearing the window shows it.
    XClearWindow(display, root);
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace vimlo::test
