#pragma once

// The global-shortcut service on X11: each hotkey is grabbed on the root window with every
// combination of the lock modifiers (Caps, Num and Scroll Lock), so it fires whatever their
// state. Key events arrive on the GTK main loop and are handed to the handler there.

#include "app/app_handle.h"
#include "shell/services.h"

#include <gdk/gdk.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::shell {

enum class ShortcutState { Pressed, Released };

class X11GlobalShortcuts final : public GlobalShortcuts, public ShellService {
public:
    using Handler = std::function<void(Hotkey const&, ShortcutState)>;

    explicit X11GlobalShortcuts(Handler);
    ~X11GlobalShortcuts() override;

    X11GlobalShortcuts(X11GlobalShortcuts const&) = delete;
    X11GlobalShortcuts& operator=(X11GlobalShortcuts const&) = delete;

    char const* name() const override { return "global-shortcut"; }
    // Main thread, once the display is open. An error text when there is no X display.
    Result<void> initialize(ShellApp&) override;

    // Where presses are carried out: by default at once on the main loop; the application
    // queues them behind the running command.
    void deliver_through(std::function<void(std::function<void()>)> deliver) { m_deliver = std::move(deliver); }

    // Any thread; carried out on the main thread.
    Result<void> register_hotkey(Hotkey const&) override;
    Result<void> unregister_hotkey(Hotkey const&) override;

private:
    struct Grab {
        Hotkey hotkey;
        unsigned keycode { 0 };
        unsigned modifiers { 0 };
        bool held { false }; // between a press and its release, so key repeat fires once
    };

    static GdkFilterReturn filter(GdkXEvent*, GdkEvent*, gpointer self);
    Result<void> grab(Hotkey const&);
    Result<void> ungrab(Hotkey const&);
    std::vector<unsigned> lock_variants() const;

    Handler m_handler;
    std::function<void(std::function<void()>)> m_deliver;
    GdkDisplay* m_display { nullptr }; // main thread only, like everything below
    GdkWindow* m_root { nullptr };
    unsigned m_num_lock_mask { 0 };
    unsigned m_scroll_lock_mask { 0 };
    std::vector<Grab> m_grabs;
};

// The X key symbol of a W3C key code, or 0 for a code the service does not know.
unsigned long keysym_of_code(std::string const& code);

} // namespace vimlo::shell
