#include "shell/shell_window.h"

#include "shell/context_menu.h"
#include "shell/main_thread.h"

#include <X11/extensions/shape.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <cmath>

namespace vimlo::shell {

namespace {

int to_gtk_units(double value)
{
    if (!std::isfinite(value))
        return 1;
    return static_cast<int>(std::clamp(std::lround(value), 1L, 100000L));
}

} // namespace

ShellWindow::ShellWindow(WindowDefinition const& definition, WebKitWebContext* context, WebKitUserContentManager* content, bool controlled_by_automation)
    : m_label(definition.label)
    , m_min_size(definition.min_size)
    , m_resizable(definition.resizable)
    , m_uncomposited_background(definition.uncomposited_background)
{
    m_window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(m_window, definition.title.c_str());
    gtk_window_set_decorated(m_window, definition.decorations);
    gtk_window_set_keep_above(m_window, definition.always_on_top);
    gtk_window_set_skip_taskbar_hint(m_window, definition.skip_taskbar);
    gtk_window_set_skip_pager_hint(m_window, definition.skip_taskbar);
    gtk_window_set_focus_on_map(m_window, definition.focus);
    gtk_window_set_accept_focus(m_window, definition.focusable);
    gtk_window_set_deletable(m_window, definition.closable);
    gtk_window_set_type_hint(m_window, definition.maximizable ? GDK_WINDOW_TYPE_HINT_NORMAL : GDK_WINDOW_TYPE_HINT_DIALOG);
    if (definition.transparent) {
        // An RGBA visual lets a compositing window manager show the page's transparent parts.
        GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(m_window));
        if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen))
            gtk_widget_set_visual(GTK_WIDGET(m_window), visual);
        gtk_widget_set_app_paintable(GTK_WIDGET(m_window), TRUE);
    }

    m_requested_width = to_gtk_units(definition.size.width);
    m_requested_height = to_gtk_units(definition.size.height);
    gtk_window_set_default_size(m_window, m_requested_width, m_requested_height);
    apply_size_hints();
    if (definition.centered)
        gtk_window_set_position(m_window, GTK_WIN_POS_CENTER);

    m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
        "is-controlled-by-automation", controlled_by_automation ? TRUE : FALSE, nullptr));
    if (definition.transparent) {
        GdkRGBA clear { 0, 0, 0, 0 };
        webkit_web_view_set_background_color(m_view, &clear);
    }
    limit_context_menu(m_view);
    if (definition.decorations) {
        gtk_container_add(GTK_CONTAINER(m_window), GTK_WIDGET(m_view));
        gtk_widget_show(GTK_WIDGET(m_view));
    } else {
        // Without the window manager's frame the window offers its own edges to resize by.
        m_grips = std::make_unique<ResizeGrips>(m_window, GTK_WIDGET(m_view));
        update_resize_grips();
    }

    g_signal_connect(m_window, "destroy", G_CALLBACK(handle_destroy), this);
    g_signal_connect(m_window, "configure-event", G_CALLBACK(handle_configure), this);
    g_signal_connect(m_window, "window-state-event", G_CALLBACK(handle_window_state), this);
    g_signal_connect(m_window, "draw", G_CALLBACK(handle_draw), this);
    g_signal_connect(m_view, "button-press-event", G_CALLBACK(handle_button_press), this);

    // Realized now, so that input shapes and positions can be set before the first show.
    gtk_widget_realize(GTK_WIDGET(m_window));
}

ShellWindow::~ShellWindow()
{
    if (m_window)
        gtk_widget_destroy(GTK_WIDGET(m_window));
}

void ShellWindow::load(std::string const& uri)
{
    if (m_view)
        webkit_web_view_load_uri(m_view, uri.c_str());
}

void ShellWindow::handle_destroy(GtkWidget*, gpointer data)
{
    auto* self = static_cast<ShellWindow*>(data);
    self->m_window = nullptr;
    self->m_view = nullptr;
    if (self->m_destroyed_handler)
        self->m_destroyed_handler();
}

gboolean ShellWindow::handle_configure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* self = static_cast<ShellWindow*>(data);
    if (event->width != self->m_last_width || event->height != self->m_last_height) {
        self->m_last_width = event->width;
        self->m_last_height = event->height;
        if (self->m_resizable && self->m_min_size)
            self->apply_size_hints(); // the minimum may now catch up with the new size
        if (self->m_resized_handler)
            self->m_resized_handler();
    }
    return FALSE;
}

gboolean ShellWindow::handle_button_press(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<ShellWindow*>(data);
    if (event->type == GDK_BUTTON_PRESS) {
        self->m_press_button = event->button;
        self->m_press_root_x = static_cast<int>(event->x_root);
        self->m_press_root_y = static_cast<int>(event->y_root);
        self->m_press_time = event->time;
    }
    return FALSE; // the page still gets the press
}

gboolean ShellWindow::handle_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))
        static_cast<ShellWindow*>(data)->update_resize_grips();
    return FALSE;
}

gboolean ShellWindow::handle_draw(GtkWidget*, cairo_t* cr, gpointer data)
{
    // Drawn under the web view, from the window's first frame on: the web view draws nothing
    // until its page has produced one.
    auto* self = static_cast<ShellWindow*>(data);
    if (self->m_composited || !self->m_uncomposited_background)
        return FALSE;
    Colour const colour = *self->m_uncomposited_background;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgb(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0);
    cairo_paint(cr);
    cairo_restore(cr);
    return FALSE; // the web view draws over it
}

void ShellWindow::follow_compositing(bool composited)
{
    m_composited = composited;
    if (!m_window || !m_uncomposited_background)
        return;
    Colour const colour = *m_uncomposited_background;
    // Opaque only where nothing composites, so that a compositing desktop keeps the page's
    // transparent corners.
    GdkRGBA const background { colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0 };
    GdkRGBA const clear { 0, 0, 0, 0 };
    webkit_web_view_set_background_color(m_view, composited ? &clear : &background);
    gtk_widget_queue_draw(GTK_WIDGET(m_window));
}

void ShellWindow::update_resize_grips()
{
    if (!m_grips || !m_window)
        return;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
    bool const filling_the_screen = gdk && (gdk_window_get_state(gdk) & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN));
    m_grips->set_shown(m_resizable && !filling_the_screen);
}

int ShellWindow::scale() const
{
    return m_window ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(m_window))) : 1;
}

bool ShellWindow::is_maximized() const
{
    return m_window && gtk_window_is_maximized(m_window);
}

void ShellWindow::toggle_maximize()
{
    if (!m_window)
        return;
    if (gtk_window_is_maximized(m_window))
        gtk_window_unmaximize(m_window);
    else
        gtk_window_maximize(m_window);
}

void ShellWindow::start_dragging()
{
    if (!m_window || m_press_button == 0)
        return;
    gtk_window_begin_move_drag(m_window, static_cast<gint>(m_press_button), m_press_root_x, m_press_root_y, m_press_time);
}

// A window the user cannot resize keeps exactly the size last asked for; one the user can
// resize only keeps the minimum of its definition. Sizes set by the program are not held to
// that minimum while the window is not resizable (the control bar is far smaller).
// GTK's own non-resizable mode is never used: it pins the window to its default size and
// ignores later resizes, which left the control bar at the full 880 by 600 window. Equal
// minimum and maximum hints say the same to the window manager and follow every resize.
// The minimum is never above the window's size of the moment (the one asked for, and the one
// last configured): a window made resizable again keeps its size until the program sizes it,
// and the minimum catches up as the window manager carries out the resize. A minimum above the
// current size makes the window manager grow the window to it on its own, and that resize
// could come after the restore from the control bar, leaving the main window at 720 by 520.
void ShellWindow::apply_size_hints()
{
    if (!m_window)
        return;
    GdkGeometry geometry {};
    int mask = 0;
    if (!m_resizable) {
        geometry.min_width = geometry.max_width = m_requested_width;
        geometry.min_height = geometry.max_height = m_requested_height;
        mask = GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE;
    } else if (m_min_size) {
        geometry.min_width = std::min(to_gtk_units(m_min_size->width), m_requested_width);
        geometry.min_height = std::min(to_gtk_units(m_min_size->height), m_requested_height);
        if (m_last_width > 0 && m_last_height > 0) {
            geometry.min_width = std::min(geometry.min_width, m_last_width);
            geometry.min_height = std::min(geometry.min_height, m_last_height);
        }
        mask = GDK_HINT_MIN_SIZE;
    }
    gtk_window_set_geometry_hints(m_window, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

void ShellWindow::resize_logical(int width, int height)
{
    if (!m_window)
        return;
    m_requested_width = width;
    m_requested_height = height;
    apply_size_hints();
    gtk_window_resize(m_window, width, height);
}

std::optional<double> ShellWindow::scale_factor()
{
    return call_on_main([&]() -> std::optional<double> {
        if (!m_window)
            return std::nullopt;
        return static_cast<double>(scale());
    }).value_or(std::nullopt);
}

std::optional<PhysicalPosition> ShellWindow::outer_position()
{
    return call_on_main([&]() -> std::optional<PhysicalPosition> {
        if (!m_window)
            return std::nullopt;
        int x = 0;
        int y = 0;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
        if (gdk && gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
            GdkRectangle frame {};
            gdk_window_get_frame_extents(gdk, &frame);
            x = frame.x;
            y = frame.y;
        } else {
            gtk_window_get_position(m_window, &x, &y);
        }
        return PhysicalPosition { x * scale(), y * scale() };
    }).value_or(std::nullopt);
}

std::optional<PhysicalSize> ShellWindow::outer_size()
{
    return call_on_main([&]() -> std::optional<PhysicalSize> {
        if (!m_window)
            return std::nullopt;
        int width = 0;
        int height = 0;
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
        if (gdk && gtk_widget_get_mapped(GTK_WIDGET(m_window))) {
            GdkRectangle frame {};
            gdk_window_get_frame_extents(gdk, &frame);
            width = frame.width;
            height = frame.height;
        } else {
            gtk_window_get_size(m_window, &width, &height);
        }
        return PhysicalSize { static_cast<std::uint32_t>(std::max(0, width * scale())),
            static_cast<std::uint32_t>(std::max(0, height * scale())) };
    }).value_or(std::nullopt);
}

std::optional<PhysicalSize> ShellWindow::inner_size()
{
    return call_on_main([&]() -> std::optional<PhysicalSize> {
        if (!m_window)
            return std::nullopt;
        int width = 0;
        int height = 0;
        gtk_window_get_size(m_window, &width, &height);
        return PhysicalSize { static_cast<std::uint32_t>(std::max(0, width * scale())),
            static_cast<std::uint32_t>(std::max(0, height * scale())) };
    }).value_or(std::nullopt);
}

void ShellWindow::set_size_logical(double width, double height)
{
    run_on_main([&] { resize_logical(to_gtk_units(width), to_gtk_units(height)); });
}

void ShellWindow::set_size_physical(std::uint32_t width, std::uint32_t height)
{
    run_on_main([&] {
        int const factor = scale();
        resize_logical(to_gtk_units(static_cast<double>(width) / factor), to_gtk_units(static_cast<double>(height) / factor));
    });
}

void ShellWindow::set_position(PhysicalPosition position)
{
    run_on_main([&] {
        if (m_window)
            gtk_window_move(m_window, position.x / scale(), position.y / scale());
    });
}

void ShellWindow::center()
{
    run_on_main([&] {
        if (!m_window)
            return;
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(m_window));
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(m_window));
        GdkMonitor* monitor = gdk && gtk_widget_get_mapped(GTK_WIDGET(m_window)) ? gdk_display_get_monitor_at_window(display, gdk)
                                                                                 : gdk_display_get_primary_monitor(display);
        if (!monitor)
            monitor = gdk_display_get_monitor(display, 0);
        if (!monitor)
            return;
        GdkRectangle area {};
        gdk_monitor_get_geometry(monitor, &area);
        // The size just asked for, not the one the window manager has confirmed yet.
        gtk_window_move(m_window, area.x + (area.width - m_requested_width) / 2, area.y + (area.height - m_requested_height) / 2);
    });
}

void ShellWindow::set_always_on_top(bool on)
{
    run_on_main([&] {
        if (m_window)
            gtk_window_set_keep_above(m_window, on);
    });
}

void ShellWindow::set_resizable(bool on)
{
    run_on_main([&] {
        if (!m_window)
            return;
        m_resizable = on;
        apply_size_hints();
        update_resize_grips();
    });
}

void ShellWindow::set_shadow(bool)
{
    // An X11 window manager draws no shadow around a window without decorations, and no
    // standard hint asks it to; a compositing manager shadows every window alike.
}

void ShellWindow::set_ignore_cursor_events(bool on)
{
    run_on_main([&] {
        if (!m_window)
            return;
        if (on) {
            cairo_region_t* nothing = cairo_region_create();
            gtk_widget_input_shape_combine_region(GTK_WIDGET(m_window), nothing);
            cairo_region_destroy(nothing);
        } else {
            gtk_widget_input_shape_combine_region(GTK_WIDGET(m_window), nullptr);
        }
    });
}

void ShellWindow::set_visible_area(std::optional<std::vector<PhysicalRect>> const& area)
{
    run_on_main([&] {
        GdkWindow* gdk = m_window ? gtk_widget_get_window(GTK_WIDGET(m_window)) : nullptr;
        if (!gdk || !GDK_IS_X11_WINDOW(gdk))
            return;
        // The X shape is a bitmap: where it is empty the server shows what lies behind the
        // window. A window with an alpha channel is only see-through where a compositing
        // manager blends it; elsewhere its transparent pixels are painted black.
        // Set on the X window itself: a shape set through GDK left the strips black, GDK no
        // longer repainting what the web view drew after the window was shown.
        Display* display = GDK_WINDOW_XDISPLAY(gdk);
        Window const xid = GDK_WINDOW_XID(gdk);
        if (!area) {
            XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
            return;
        }
        auto const coordinate = [](std::int64_t value) { return static_cast<short>(std::clamp<std::int64_t>(value, -32768, 32767)); };
        auto const extent = [](std::int64_t value) { return static_cast<unsigned short>(std::clamp<std::int64_t>(value, 0, 65535)); };
        std::vector<XRectangle> rects;
        for (auto const& rect : *area)
            rects.push_back({ coordinate(rect.x), coordinate(rect.y), extent(rect.width), extent(rect.height) });
        XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()), ShapeSet, Unsorted);
    });
}

void ShellWindow::set_focus()
{
    run_on_main([&] {
        if (m_window && gtk_widget_get_visible(GTK_WIDGET(m_window)))
            gtk_window_present(m_window);
    });
}

void ShellWindow::show()
{
    run_on_main([&] {
        if (m_window)
            gtk_widget_show(GTK_WIDGET(m_window));
    });
}

void ShellWindow::hide()
{
    run_on_main([&] {
        if (m_window)
            gtk_widget_hide(GTK_WIDGET(m_window));
    });
}

void ShellWindow::minimize()
{
    run_on_main([&] {
        if (m_window)
            gtk_window_iconify(m_window);
    });
}

void ShellWindow::close()
{
    run_on_main([&] {
        if (m_window)
            gtk_window_close(m_window);
    });
}

} // namespace vimlo::shell
