#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo::platform {

// A reply of the X server, freed by its owner.
struct XcbFree {
    void operator()(void* pointer) const { std::free(pointer); }
};
template<typename T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One XCB connection to the display named by $DISPLAY. Requests about other programs'
// windows go through XCB because a window may vanish between two requests: XCB answers
// that as a missing reply, where Xlib would call the process-wide error handler.
class XcbConnection {
public:
    // nullptr when there is no display to connect to.
    static std::unique_ptr<XcbConnection> open();

    ~XcbConnection();
    XcbConnection(XcbConnection const&) = delete;
    XcbConnection& operator=(XcbConnection const&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }

    // The atom of that name, or XCB_ATOM_NONE.
    xcb_atom_t atom(std::string_view name);

    struct Property {
        xcb_atom_t type { XCB_ATOM_NONE };
        std::uint8_t format { 0 };
        std::vector<std::uint8_t> bytes;
    };
    // The whole value of a property of any type; nullopt when the window or the property is
    // missing.
    std::optional<Property> property(xcb_window_t, xcb_atom_t name);
    // A property of 32-bit items (WINDOW, CARDINAL); empty when missing.
    std::vector<std::uint32_t> property_words(xcb_window_t, xcb_atom_t name);

private:
    XcbConnection(xcb_connection_t* connection, xcb_screen_t* screen)
        : m_connection(connection)
        , m_screen(screen)
    {
    }

    xcb_connection_t* m_connection;
    xcb_screen_t* m_screen;
};

} // namespace vimlo::platform
