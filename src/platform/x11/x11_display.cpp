#include "platform/x11/x11_display.h"
#include "platform/primary_monitor.h"

#include "platform/x11/window_text.h"
#include "platform/x11/xcb_connection.h"
#include "platform/x11/xlib_connection.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

namespace vimlo::platform {

namespace {

constexpr std::uint32_t iconic_state = 3; // ICCCM WM_STATE of a minimised window

struct MonitorListFree {
    void operator()(XRRMonitorInfo* monitors) const { XRRFreeMonitors(monitors); }
};

std::optional<std::string> atom_name(::Display* display, Atom atom)
{
    if (atom == None)
        return std::nullopt;
    char* name = XGetAtomName(display, atom);
    if (!name)
        return std::nullopt;
    std::string text = window_text_to_utf8(
        std::span(reinterpret_cast<std::uint8_t const*>(name), std::char_traits<char>::length(name)),
        TextEncoding::Latin1);
    XFree(name);
    return text;
}

std::optional<xcb_window_t> window_id(std::int64_t handle)
{
    if (handle <= 0 || handle > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<xcb_window_t>(handle);
}

// The title the window shows: the EWMH name, else the ICCCM one.
std::string window_title(XcbConnection& x, xcb_window_t window, xcb_atom_t net_wm_name, xcb_atom_t utf8_string)
{
    if (auto name = x.property(window, net_wm_name); name && name->type == utf8_string && name->format == 8)
        return window_text_to_utf8(name->bytes, TextEncoding::Utf8);
    if (auto name = x.property(window, XCB_ATOM_WM_NAME); name && name->format == 8) {
        auto encoding = name->type == utf8_string ? TextEncoding::Utf8 : TextEncoding::Latin1;
        return window_text_to_utf8(name->bytes, encoding);
    }
    return {};
}

}

std::vector<std::optional<MonitorRecord>> X11Display::monitors()
{
    auto connection = XlibConnection::open();
    if (!connection)
        return {};
    ::Display* display = connection->get();
    int event_base = 0, error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base))
        return {};
    int count = 0;
    std::unique_ptr<XRRMonitorInfo, MonitorListFree> list(XRRGetMonitors(display, connection->root(), True, &count));
    if (!list)
        return {};

    std::vector<std::optional<MonitorRecord>> result;
    for (int i = 0; i < count; ++i) {
        XRRMonitorInfo const& monitor = list.get()[i];
        auto name = atom_name(display, monitor.name);
        if (!name) {
            result.emplace_back(std::nullopt);
            continue;
        }
        result.push_back(MonitorRecord {
            .device_name = std::move(*name),
            .rect = { monitor.x, monitor.y, monitor.width, monitor.height },
            .primary = monitor.primary != 0,
        });
    }
    mark_origin_monitor_primary_if_none(result);
    return result;
}

std::vector<WindowRecord> X11Display::top_level_windows()
{
    auto x = XcbConnection::open();
    if (!x)
        return {};
    xcb_atom_t client_list = x->atom("_NET_CLIENT_LIST_STACKING");
    xcb_atom_t net_wm_name = x->atom("_NET_WM_NAME");
    xcb_atom_t utf8_string = x->atom("UTF8_STRING");
    xcb_atom_t net_wm_pid = x->atom("_NET_WM_PID");
    xcb_atom_t wm_state = x->atom("WM_STATE");

    // Both lists run bottom to top.
    std::vector<xcb_window_t> windows;
    bool managed = false;
    if (auto clients = x->property(x->root(), client_list); clients && clients->format == 32) {
        managed = true;
        windows = x->property_words(x->root(), client_list);
    } else {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), x->root()), nullptr));
        if (tree) {
            xcb_window_t const* children = xcb_query_tree_children(tree.get());
            windows.assign(children, children + xcb_query_tree_children_length(tree.get()));
        }
    }
    std::reverse(windows.begin(), windows.end());

    std::vector<WindowRecord> result;
    result.reserve(windows.size());
    for (xcb_window_t window : windows) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            x->get(), xcb_get_window_attributes(x->get(), window), nullptr));
        if (!attributes)
            continue; // gone since the list was read
        WindowRecord record;
        record.handle = window;
        // A minimised client is unmapped by the window manager but still counts as shown.
        record.visible = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        if (!record.visible && managed) {
            auto state = x->property_words(window, wm_state);
            record.visible = !state.empty() && state[0] == iconic_state;
        }
        record.title = window_title(*x, window, net_wm_name, utf8_string);
        if (auto pid = x->property_words(window, net_wm_pid); !pid.empty() && pid[0] != 0)
            record.process_id = pid[0];
        result.push_back(std::move(record));
    }
    return result;
}

std::optional<std::string> X11Display::process_image_path(std::uint32_t process_id)
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(process_id) + "/exe", error);
    if (error || path.empty())
        return std::nullopt;
    return path.string();
}

std::optional<Rect> X11Display::window_rect(std::int64_t handle)
{
    auto window = window_id(handle);
    if (!window)
        return std::nullopt;
    auto x = XcbConnection::open();
    if (!x)
        return std::nullopt;
    XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(x->get(), xcb_get_geometry(x->get(), *window), nullptr));
    if (!geometry)
        return std::nullopt;
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        x->get(), xcb_translate_coordinates(x->get(), *window, x->root(), 0, 0), nullptr));
    if (!origin)
        return std::nullopt;

    // The origin is the client area's corner inside the window's own border.
    std::int32_t border = geometry->border_width;
    Rect rect {
        .x = origin->dst_x - border,
        .y = origin->dst_y - border,
        .width = geometry->width + 2 * border,
        .height = geometry->height + 2 * border,
    };
    // left, right, top, bottom: the window manager's frame around the client.
    auto frame = x->property_words(*window, x->atom("_NET_FRAME_EXTENTS"));
    if (frame.size() == 4) {
        auto left = static_cast<std::int32_t>(frame[0]);
        auto right = static_cast<std::int32_t>(frame[1]);
        auto top = static_cast<std::int32_t>(frame[2]);
        auto bottom = static_cast<std::int32_t>(frame[3]);
        rect.x -= left;
        rect.y -= top;
        rect.width += left + right;
        rect.height += top + bottom;
    }
    return rect;
}

std::optional<Rect> X11Display::virtual_screen()
{
    auto x = XcbConnection::open();
    if (!x)
        return std::nullopt;
    return Rect { 0, 0, x->screen()->width_in_pixels, x->screen()->height_in_pixels };
}

} // namespace vimlo::platform
