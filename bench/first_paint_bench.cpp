// Launch to first paint: starts a program, watches its top-level window's pixels and answers
// when the window first looked as it looks once settled (the page drawn), as one JSON line.
//   vimlo_bench_paint <settle seconds> <limit seconds> <program> [args...]
// The window is the first viewable client in _NET_CLIENT_LIST whose _NET_WM_PID is the
// program's. Its look is sampled every 8th pixel of every 8th row; "settled" is the last
// sample, `settle` seconds after the window was mapped, and a sample matches it when at most
// 1% of the sampled pixels differ. With VIMLO_BENCH_PAINT_SHOT set, the settled look is also
// written there as a PPM picture.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Look {
    double at { 0 };
    int width { 0 };
    int height { 0 };
    std::vector<unsigned long> pixels;
    std::vector<unsigned char> rgb; // the whole picture, kept only for the last look
};

std::vector<Window> property_windows(Display* display, Window owner, char const* name)
{
    Atom type {};
    int format {};
    unsigned long count {}, rest {};
    unsigned char* data = nullptr;
    std::vector<Window> windows;
    if (XGetWindowProperty(display, owner, XInternAtom(display, name, False), 0, 4096, False, XA_WINDOW, &type, &format,
            &count, &rest, &data) == Success && data && format == 32) {
        auto* items = reinterpret_cast<unsigned long*>(data);
        windows.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return windows;
}

std::optional<long> window_pid(Display* display, Window window)
{
    Atom type {};
    int format {};
    unsigned long count {}, rest {};
    unsigned char* data = nullptr;
    std::optional<long> pid;
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
            &format, &count, &rest, &data) == Success && data && count == 1)
        pid = long(*reinterpret_cast<unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

std::optional<Window> find_window(Display* display, pid_t pid)
{
    for (auto window : property_windows(display, DefaultRootWindow(display), "_NET_CLIENT_LIST")) {
        XWindowAttributes attributes {};
        if (window_pid(display, window) == pid && XGetWindowAttributes(display, window, &attributes)
            && attributes.map_state == IsViewable && attributes.width > 100 && attributes.height > 100)
            return window;
    }
    return std::nullopt;
}

std::optional<Look> look_of(Display* display, Window window, double at, bool whole = false)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    Look look { at, attributes.width, attributes.height, {}, {} };
    for (int y = 0; y < attributes.height; y += 8)
        for (int x = 0; x < attributes.width; x += 8)
            look.pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
    if (whole) {
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x) {
                auto const pixel = XGetPixel(image, x, y);
                look.rgb.insert(look.rgb.end(), { (unsigned char)(pixel >> 16), (unsigned char)(pixel >> 8), (unsigned char)pixel });
            }
    }
    XDestroyImage(image);
    return look;
}

double difference(Look const& a, Look const& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 1.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        changed += a.pixels[i] != b.pixels[i];
    return double(changed) / double(a.pixels.size());
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: vimlo_bench_paint <settle s> <limit s> <program> [args...]\n");
        return 2;
    }
    double const settle = std::atof(argv[1]);
    double const limit = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "vimlo_bench_paint: no X display\n");
        return 1;
    }
    XSetErrorHandler(ignore_errors); // the window may go away between two calls

    auto const start = Clock::now();
    auto const since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "vimlo_bench_paint: cannot start %s\n", argv[3]);
        return 1;
    }

    std::optional<Window> window;
    std::optional<double> mapped;
    std::vector<Look> looks;
    while (since() < limit) {
        if (!window) {
            window = find_window(display, pid);
            if (window)
                mapped = since();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        double const at = since();
        if (auto look = look_of(display, *window, at))
            looks.push_back(std::move(*look));
        if (at - *mapped > settle && looks.size() > 2)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The settled look as a picture, for a person to check that it is the home screen.
    if (char const* shot = std::getenv("VIMLO_BENCH_PAINT_SHOT"); shot && window) {
        if (auto last = look_of(display, *window, since(), true)) {
            if (FILE* file = std::fopen(shot, "wb")) {
                std::fprintf(file, "P6\n%d %d\n255\n", last->width, last->height);
                std::fwrite(last->rgb.data(), 1, last->rgb.size(), file);
                std::fclose(file);
            }
        }
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    XCloseDisplay(display);

    std::optional<double> painted;
    if (!looks.empty()) {
        for (auto const& look : looks) {
            if (difference(look, looks.back()) <= 0.01) {
                painted = look.at;
                break;
            }
        }
    }
    auto const number = [](std::optional<double> value) {
        return value ? std::to_string(*value) : std::string("null");
    };
    std::printf("{\"mapped_s\":%s,\"paint_s\":%s,\"samples\":%zu,\"width\":%d,\"height\":%d}\n", number(mapped).c_str(),
        number(painted).c_str(), looks.size(), looks.empty() ? 0 : looks.back().width,
        looks.empty() ? 0 : looks.back().height);
    return painted ? 0 : 1;
}
