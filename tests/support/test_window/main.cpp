// A client window for the enumeration tests: maps one titled top-level window, prints its
// id once the window manager has framed it, and stays until its standard input closes.
//   vimlo_test_window TITLE [X Y WIDTH HEIGHT]

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6) {
        std::fprintf(stderr, "usage: %s TITLE [X Y WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    char const* title = argv[1];
    int x = argc == 6 ? std::atoi(argv[2]) : 100;
    int y = argc == 6 ? std::atoi(argv[3]) : 100;
    unsigned width = argc == 6 ? unsigned(std::atoi(argv[4])) : 300;
    unsigned height = argc == 6 ? unsigned(std::atoi(argv[5])) : 200;

    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    Window root = DefaultRootWindow(display);
    Window window = XCreateSimpleWindow(display, root, x, y, width, height, 0, 0, WhitePixel(display, 0));

    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
        reinterpret_cast<unsigned char const*>(title), int(std::strlen(title)));
    XStoreName(display, window, title);
    long pid = getpid();
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<unsigned char const*>(&pid), 1);
    // Ask for the position given: a window manager places windows itself otherwise.
    XSizeHints hints {};
    hints.flags = USPosition | USSize;
    hints.x = x;
    hints.y = y;
    hints.width = int(width);
    hints.height = int(height);
    XSetWMNormalHints(display, window, &hints);
    XSelectInput(display, window, StructureNotifyMask | PropertyChangeMask);
    XMapWindow(display, window);

    Atom frame_extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    bool mapped = false, framed = false;
    for (int waited_ms = 0; !(mapped && framed) && waited_ms < 5000;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify)
                mapped = true;
            if (event.type == PropertyNotify && event.xproperty.atom == frame_extents)
                framed = true;
        }
        if (!(mapped && framed)) {
            usleep(10000);
            waited_ms += 10;
        }
    }
    XSync(display, False);
    std::printf("%lu\n", static_cast<unsigned long>(window));
    std::fflush(stdout);

    // Serve the connection until the test closes our standard input.
    pollfd fds[2] = { { STDIN_FILENO, POLLIN, 0 }, { ConnectionNumber(display), POLLIN, 0 } };
    for (;;) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
        }
        if (poll(fds, 2, -1) < 0)
            break;
        if (fds[0].revents) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0)
                break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
