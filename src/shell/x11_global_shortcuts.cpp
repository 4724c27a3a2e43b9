/*
 * Turns hotkeys into key grabs on the X root window and key events back into handler calls.
 * initialize() has to come first, as it finds the display, the lock masks and the root window that
 * the rest uses. Registering and unregistering go through call_on_main() to grab() and ungrab(),
 * which keep m_grabs in step with the grabs held; filter() looks events up in that same list on
 * the main loop, so no lock is needed.
 */
#include "shell/x11_global_shortcuts.h"

#include "shell/main_thread.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace vimlo::shell {

namespace {

struct NamedKey {
    char const* code;
    KeySym keysym;
};

// The codes that follow no pattern; keysym_of_code() works out letters, digits and function keys
// by arithmetic.
constexpr NamedKey named_keys[] = {
    { "ArrowUp", XK_Up }, { "ArrowDown", XK_Down }, { "ArrowLeft", XK_Left }, { "ArrowRight", XK_Right },
    { "Home", XK_Home }, { "End", XK_End }, { "PageUp", XK_Prior }, { "PageDown", XK_Next },
    { "Space", XK_space }, { "Enter", XK_Return }, { "Escape", XK_Escape }, { "Tab", XK_Tab },
    { "Insert", XK_Insert }, { "Delete", XK_Delete },
};

// Alt is taken as Mod1 and Super as Mod4, by X convention; unlike the lock keys they are not
// looked up in the modifier map.
unsigned modifier_mask_of(Modifier modifiers)
{
    unsigned mask = 0;
    if (has_modifier(modifiers, Modifier::Alt))
        mask |= Mod1Mask;
    if (has_modifier(modifiers, Modifier::Control))
        mask |= ControlMask;
    if (has_modifier(modifiers, Modifier::Shift))
        mask |= ShiftMask;
    if (has_modifier(modifiers, Modifier::Super))
        mask |= Mod4Mask;
    return mask;
}

// The modifier bit that a key is bound to, or 0 when the keyboard lacks the key or it is no
// modifier. The map has eight rows of max_keypermod keycodes, and the row number is the bit
// number: a key found in row 4 gives 1 << 4 = 16.
unsigned mask_of_keysym(Display* display, KeySym keysym)
{
    KeyCode const keycode = XKeysymToKeycode(display, keysym);
    if (keycode == 0)
        return 0;
    XModifierKeymap* map = XGetModifierMapping(display);
    if (!map)
        return 0;
    unsigned mask = 0;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            if (map->modifiermap[modifier * map->max_keypermod + i] == keycode)
                mask = 1u << modifier;
        }
    }
    XFreeModifiermap(map);
    return mask;
}

} // namespace

// Matching is exact and case-sensitive. "KeyC" gives XK_a + 2, the keysym of the unshifted letter;
// Shift is left to the modifier mask.
unsigned long keysym_of_code(std::string const& code)
{
    if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z')
        return XK_a + static_cast<unsigned long>(code[3] - 'A');
    if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9')
        return XK_0 + static_cast<unsigned long>(code[5] - '0');
    if (code.size() >= 2 && code[0] == 'F') {
        unsigned number = 0;
        auto const [end, error] = std::from_chars(code.data() + 1, code.data() + code.size(), number);
        // The whole rest of the code must be a number, so "F5x" is refused, as are "F0" and "F36";
        // "F13" gives XK_F1 + 12.
        if (error == std::errc {} && end == code.data() + code.size() && number >= 1 && number <= 35)
            return XK_F1 + (number - 1);
        return 0;
    }
    for (auto const& key : named_keys) {
        if (code == key.code)
            return key.keysym;
    }
    return 0;
}

X11GlobalShortcuts::X11GlobalShortcuts(Handler handler)
    : m_handler(std::move(handler))
{
}

// The filter was given a bare pointer to this object, so it must not outlive it. m_root is still
// null when initialize() did not get as far as adding the filter.
X11GlobalShortcuts::~X11GlobalShortcuts()
{
    if (m_root)
        gdk_window_remove_filter(m_root, filter, this);
}

Result<void> X11GlobalShortcuts::initialize(ShellApp&)
{
    m_display = gdk_display_get_default();
    if (!m_display || !GDK_IS_X11_DISPLAY(m_display))
        return AppError::message("global shortcuts need an X11 display");
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
    // The masks are read once and kept, so ungrab() releases exactly the variants that grab()
    // took.
    m_num_lock_mask = mask_of_keysym(xdisplay, XK_Num_Lock);
    m_scroll_lock_mask = mask_of_keysym(xdisplay, XK_Scroll_Lock);
    // Held keys then repeat as presses only, which the held flag folds into one.
    XkbSetDetectableAutoRepeat(xdisplay, True, nullptr);
    m_root = gdk_get_default_root_window();
    gdk_window_add_filter(m_root, filter, this);
    return {};
}

// Goes through the eight subsets of the three lock masks and drops duplicates, which appear when a
// lock key has no modifier and its mask is 0. With Caps Lock 2, Num Lock 16 and Scroll Lock 0 the
// result is 0, 2, 16 and 18.
std::vector<unsigned> X11GlobalShortcuts::lock_variants() const
{
    std::vector<unsigned> variants;
    unsigned const locks[] = { LockMask, m_num_lock_mask, m_scroll_lock_mask };
    for (unsigned combination = 0; combination < 8; ++combination) {
        unsigned mask = 0;
        for (unsigned bit = 0; bit < 3; ++bit) {
            if (combination & (1u << bit))
                mask |= locks[bit];
        }
        if (std::find(variants.begin(), variants.end(), mask) == variants.end())
            variants.push_back(mask);
    }
    return variants;
}

// No value from call_on_main() becomes the event loop error; otherwise the result of grab() is
// passed on as it is.
Result<void> X11GlobalShortcuts::register_hotkey(Hotkey const& hotkey)
{
    return call_on_main([&] { return grab(hotkey); }).value_or(AppError::message("the event loop has ended"));
}

Result<void> X11GlobalShortcuts::unregister_hotkey(Hotkey const& hotkey)
{
    return call_on_main([&] { return ungrab(hotkey); }).value_or(AppError::message("the event loop has ended"));
}

// All or nothing: the hotkey enters m_grabs only after X has accepted each lock variant, so
// filter() never sees a partly grabbed one.
Result<void> X11GlobalShortcuts::grab(Hotkey const& hotkey)
{
    if (!m_display)
        return AppError::message("global shortcuts are not available");
    for (auto const& existing : m_grabs) {
        if (existing.hotkey == hotkey)
            return AppError::message("HotKey already registered");
    }
    KeySym const keysym = keysym_of_code(hotkey.code);
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
    KeyCode const keycode = keysym ? XKeysymToKeycode(xdisplay, keysym) : 0;
    if (keycode == 0)
        return AppError::message(fmt::format("no key on this keyboard for {}", hotkey.code));

    unsigned const modifiers = modifier_mask_of(hotkey.modifiers);
    Window const root = GDK_WINDOW_XID(m_root);
    // XGrabKey reports a conflict as a later X error, not by its return value. The trap collects
    // such errors, and popping it waits for the server's answer; untrapped, GDK's error handler
    // would end the program.
    gdk_x11_display_error_trap_push(m_display);
    for (unsigned locks : lock_variants())
        XGrabKey(xdisplay, keycode, modifiers | locks, root, False, GrabModeAsync, GrabModeAsync);
    if (gdk_x11_display_error_trap_pop(m_display) != 0) {
        // Another program holds the combination: release whatever variants we did get.
        gdk_x11_display_error_trap_push(m_display);
        for (unsigned locks : lock_variants())
            XUngrabKey(xdisplay, keycode, modifiers | locks, root);
        gdk_x11_display_error_trap_pop_ignored(m_display);
        return AppError::message("the key combination is held by another program");
    }
    m_grabs.push_back({ hotkey, keycode, modifiers, false });
    return {};
}

Result<void> X11GlobalShortcuts::ungrab(Hotkey const& hotkey)
{
    auto const it = std::find_if(m_grabs.begin(), m_grabs.end(), [&](Grab const& grab) { return grab.hotkey == hotkey; });
    if (it == m_grabs.end())
        return AppError::message("HotKey not registered");
    Display* xdisplay = GDK_DISPLAY_XDISPLAY(m_display);
    Window const root = GDK_WINDOW_XID(m_root);
    gdk_x11_display_error_trap_push(m_display);
    // Uses the keycode stored by grab(), not a new lookup, because the keyboard mapping may have
    // changed since. The entry is erased only afterwards, as the loop still reads it.
    for (unsigned locks : lock_variants())
        XUngrabKey(xdisplay, it->keycode, it->modifiers | locks, root);
    gdk_x11_display_error_trap_pop_ignored(m_display);
    m_grabs.erase(it);
    return {};
}

// GDK calls this with the raw X event before translating it. Events that match no grab are passed
// on untouched; matched ones stop here.
GdkFilterReturn X11GlobalShortcuts::filter(GdkXEvent* native, GdkEvent*, gpointer data)
{
    auto* self = static_cast<X11GlobalShortcuts*>(data);
    auto* event = static_cast<XEvent*>(native);
    if (event->type != KeyPress && event->type != KeyRelease)
        return GDK_FILTER_CONTINUE;

    // The state also carries lock and pointer button bits, which must not spoil the comparison.
    // Control and Shift with Num Lock on bit 16 arrive as 21 and are reduced to 5, the value that
    // modifier_mask_of() gives.
    unsigned const relevant = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;
    unsigned const modifiers = event->xkey.state & relevant;
    bool const pressed = event->type == KeyPress;
    for (auto& grab : self->m_grabs) {
        // A release is matched by its key alone: the modifiers may already be up.
        if (grab.keycode != event->xkey.keycode || (pressed && grab.modifiers != modifiers) || (!pressed && !grab.held))
            continue;
        if (pressed && grab.held)
            return GDK_FILTER_REMOVE; // a repeat of a held key
        // Set before the handler runs, so the next press counts as a repeat until a release clears
        // it.
        grab.held = pressed;
        // The closure holds copies because it may run after this call, and because a handler that
        // unregisters its own hotkey erases the very Grab referred to here. For the same reason
        // the loop returns right after the delivery.
        auto work = [handler = self->m_handler, hotkey = grab.hotkey, pressed] {
            handler(hotkey, pressed ? ShortcutState::Pressed : ShortcutState::Released);
        };
        if (self->m_deliver)
            self->m_deliver(std::move(work));
        else
            work();
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

} // namespace vimlo::shell
