/*
 * Opens an XCB connection on the screen that the display name selects, and reads atoms and window
 * properties over it. Each request waits for its reply before returning, and a missing reply
 * becomes an empty result. The screen pointer handed to the constructor belongs to the
 * connection's setup data, so it is valid only until the destructor disconnects.
 */
#include "platform/x11/xcb_connection.h"

#include <cstring>

namespace vimlo::platform {

std::unique_ptr<XcbConnection> XcbConnection::open()
{
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    // xcb_connect returns an object even when it fails, and that object still has to be
    // disconnected to be freed.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number && screens.rem > 0; ++i)
        xcb_screen_next(&screens);
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    return std::unique_ptr<XcbConnection>(new XcbConnection(connection, screens.data));
}

XcbConnection::~XcbConnection()
{
    xcb_disconnect(m_connection);
}

xcb_atom_t XcbConnection::atom(std::string_view name)
{
    // The 0 is only_if_exists: a name the server does not know yet gets a new atom.
    auto cookie = xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(name.size()), name.data());
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::optional<XcbConnection::Property> XcbConnection::property(xcb_window_t window, xcb_atom_t name)
{
    if (name == XCB_ATOM_NONE)
        return std::nullopt;
    // The length is counted in 32-bit units; this asks for the whole value at once.
    auto cookie = xcb_get_property(m_connection, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 0x1fffffff);
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection, cookie, nullptr));
    // The server answers for a missing property with a reply of type None, not with an error.
    if (!reply || reply->type == XCB_ATOM_NONE)
        return std::nullopt;
    Property result;
    result.type = reply->type;
    result.format = reply->format;
    auto const* data = static_cast<std::uint8_t const*>(xcb_get_property_value(reply.get()));
    result.bytes.assign(data, data + xcb_get_property_value_length(reply.get()));
    return result;
}

std::vector<std::uint32_t> XcbConnection::property_words(xcb_window_t window, xcb_atom_t name)
{
    auto value = property(window, name);
    if (!value || value->format != 32)
        return {};
    std::vector<std::uint32_t> words(value->bytes.size() / 4);
    // Format 32 values arrive in the client's byte order, so the bytes are copied unchanged: 8
    // bytes make 2 words.
    std::memcpy(words.data(), value->bytes.data(), words.size() * 4);
    return words;
}

} // namespace vimlo::platform
