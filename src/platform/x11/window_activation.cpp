#include "platform/x11/x11_display.h"

#include "platform/x11/xcb_connection.h"

#include <limits>

namespace vimlo::platform {

void X11Display::restore_and_activate(std::int64_t handle)
{
    if (handle <= 0 || handle > std::numeric_limits<std::uint32_t>::max())
        return;
    auto x = XcbConnection::open();
    if (!x)
        return;
    auto const window = static_cast<xcb_window_t>(handle);
    // Mapping an iconic window is how ICCCM asks for it to be restored.
    xcb_map_window(x->get(), window);
    uint32_t const above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x->get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);

    // EWMH activation; source 2 says a pager asks, which window managers do not refuse
    // for want of a user timestamp.
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = x->atom("_NET_ACTIVE_WINDOW");
    message.data.data32[0] = 2;
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(x->get(), 0, x->root(),
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<char const*>(&message));
    // A round trip, so the requests have reached the server before the connection closes.
    XcbReply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
}

} // namespace vimlo::platform
