/*
 * Keeps the windows' state in memory: setters write m_state, getters read it, and only
 * screen_size() talks to an X display. take_change() compares the state with the copy it last
 * reported and gives one full line when they differ, so several calls between two reports collapse
 * into one, and a change that was undone gives none. A window's initial state counts as already
 * reported.
 */
#include "headless_windows.h"

#include <X11/Xlib.h>

#include <cmath>

namespace vimlo::tools {

namespace {

std::uint32_t to_physical(double logical, double scale)
{
    // Rounds to the nearest pixel, halves upwards: 333 at scale 1.5 is 499.5 and gives 500.
    // Negative results become 0, because casting them to an unsigned type is undefined.
    double const physical = std::round(logical * scale);
    return physical <= 0 ? 0 : static_cast<std::uint32_t>(physical);
}

} // namespace

HeadlessWindow::HeadlessWindow(std::string label, double scale, ScreenSize screen, WindowState initial)
    : m_label(std::move(label))
    , m_scale(scale)
    , m_screen(screen)
    , m_state(initial)
    , m_reported(initial)
{
}

std::optional<double> HeadlessWindow::scale_factor()
{
    // A closed window answers with nothing here and in the other getters, though the setters still
    // write its state.
    if (m_closed)
        return std::nullopt;
    return m_scale;
}

std::optional<PhysicalPosition> HeadlessWindow::outer_position()
{
    if (m_closed)
        return std::nullopt;
    return PhysicalPosition { m_state.x, m_state.y };
}

std::optional<PhysicalSize> HeadlessWindow::outer_size()
{
    return inner_size();
}

std::optional<PhysicalSize> HeadlessWindow::inner_size()
{
    if (m_closed)
        return std::nullopt;
    return PhysicalSize { m_state.width, m_state.height };
}

void HeadlessWindow::set_size_logical(double width, double height)
{
    set_size_physical(to_physical(width, m_scale), to_physical(height, m_scale));
}

void HeadlessWindow::set_size_physical(std::uint32_t width, std::uint32_t height)
{
    m_state.width = width;
    m_state.height = height;
}

void HeadlessWindow::set_position(PhysicalPosition position)
{
    m_state.x = position.x;
    m_state.y = position.y;
}

void HeadlessWindow::center()
{
    // Signed arithmetic lets a window wider than the screen start left of it: 2000 on 1920 gives
    // -40, where unsigned numbers would wrap.
    m_state.x = (static_cast<std::int32_t>(m_screen.width) - static_cast<std::int32_t>(m_state.width)) / 2;
    m_state.y = (static_cast<std::int32_t>(m_screen.height) - static_cast<std::int32_t>(m_state.height)) / 2;
}

void HeadlessWindow::set_always_on_top(bool on_top) { m_state.on_top = on_top; }
void HeadlessWindow::set_resizable(bool resizable) { m_state.resizable = resizable; }
void HeadlessWindow::set_shadow(bool shadow) { m_state.shadow = shadow; }
void HeadlessWindow::set_ignore_cursor_events(bool ignore) { m_state.ignore_cursor = ignore; }
void HeadlessWindow::set_focus() { m_state.focused = true; }
void HeadlessWindow::show() { m_state.visible = true; }

void HeadlessWindow::hide()
{
    // Hiding drops the focus too, and show() does not bring it back.
    m_state.visible = false;
    m_state.focused = false;
}

// The visible flag stays as it was, so a trace shows minimizing only as a loss of focus.
void HeadlessWindow::minimize() { m_state.focused = false; }

void HeadlessWindow::close()
{
    m_closed = true;
    m_state.visible = false;
    m_state.focused = false;
}

std::optional<nlohmann::ordered_json> HeadlessWindow::take_change()
{
    // The closed flag is compared as well: closing a window that is already hidden and unfocused
    // leaves the state equal, yet must still give a line.
    if (m_state == m_reported && m_closed == m_closed_reported)
        return std::nullopt;
    m_reported = m_state;
    m_closed_reported = m_closed;
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["window"] = m_label;
    line["x"] = m_state.x;
    line["y"] = m_state.y;
    line["w"] = m_state.width;
    line["h"] = m_state.height;
    line["visible"] = m_state.visible;
    line["onTop"] = m_state.on_top;
    line["resizable"] = m_state.resizable;
    line["shadow"] = m_state.shadow;
    line["ignoreCursor"] = m_state.ignore_cursor;
    line["focused"] = m_state.focused;
    return line;
}

std::unique_ptr<HeadlessWindow> make_main_window(double scale, ScreenSize screen)
{
    WindowState state;
    state.width = to_physical(880, scale);
    state.height = to_physical(600, scale);
    state.visible = true;
    state.focused = true;
    auto window = std::make_unique<HeadlessWindow>("main", scale, screen, state);
    // Centring uses the size set above: at scale 1 on 1920 by 1080 it gives x 520 and y 240.
    window->center();
    (void)window->take_change(); // the start is the baseline, not a change
    return window;
}

std::unique_ptr<HeadlessWindow> make_region_frame_window(double scale, ScreenSize screen)
{
    WindowState state;
    state.width = to_physical(400, scale);
    state.height = to_physical(300, scale);
    state.on_top = true;
    state.resizable = false;
    state.shadow = false;
    return std::make_unique<HeadlessWindow>("regionframe", scale, screen, state);
}

ScreenSize screen_size()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    Window const root = DefaultRootWindow(display);
    XWindowAttributes attributes {};
    ScreenSize size;
    // The default size stays when the query fails or a side is not positive, so the casts never
    // see a negative number.
    if (XGetWindowAttributes(display, root, &attributes) && attributes.width > 0 && attributes.height > 0)
        size = { static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height) };
    XCloseDisplay(display);
    return size;
}

} // namespace vimlo::tools
