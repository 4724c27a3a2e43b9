#include "platform/x11/virtual_keys.h"

#include "platform/input.h"

#include <X11/keysym.h>

namespace vimlo::platform {

std::optional<int> virtual_key_for(KeySym symbol)
{
    if (symbol >= XK_a && symbol <= XK_z)
        return int('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return int('A' + (symbol - XK_A));
    if (symbol >= XK_0 && symbol <= XK_9)
        return int('0' + (symbol - XK_0));
    if (symbol >= XK_F1 && symbol <= XK_F24)
        return int(0x70 + (symbol - XK_F1));
    // The keypad counts as its own keys whatever Num Lock says.
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
        return int(0x60 + (symbol - XK_KP_0));

    switch (symbol) {
    case XK_BackSpace: return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab: return 0x09;
    case XK_Clear: return 0x0C;
    case XK_Return:
    case XK_KP_Enter: return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R: return virtual_key::Shift;
    case XK_Control_L:
    case XK_Control_R: return virtual_key::Control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R:
    case XK_ISO_Level3_Shift: return virtual_key::Menu;
    case XK_Pause: return 0x13;
    case XK_Caps_Lock: return 0x14;
    case XK_Escape: return 0x1B;
    case XK_space: return 0x20;
    case XK_Prior: return 0x21;
    case XK_Next: return 0x22;
    case XK_End: return 0x23;
    case XK_Home: return 0x24;
    case XK_Left: return 0x25;
    case XK_Up: return 0x26;
    case XK_Right: return 0x27;
    case XK_Down: return 0x28;
    case XK_Select: return 0x29;
    case XK_Print: return 0x2C;
    case XK_Insert: return 0x2D;
    case XK_Delete: return 0x2E;
    case XK_Help: return 0x2F;
    case XK_Super_L: return virtual_key::LeftWin;
    case XK_Super_R: return virtual_key::RightWin;
    case XK_Menu: return 0x5D;
    // Num Lock off turns the keypad digits into these; they stay keypad keys.
    case XK_KP_Insert: return 0x60;
    case XK_KP_End: return 0x61;
    case XK_KP_Down: return 0x62;
    case XK_KP_Next: return 0x63;
    case XK_KP_Left: return 0x64;
    case XK_KP_Begin: return 0x65;
    case XK_KP_Right: return 0x66;
    case XK_KP_Home: return 0x67;
    case XK_KP_Up: return 0x68;
    case XK_KP_Prior: return 0x69;
    case XK_KP_Multiply: return 0x6A;
    case XK_KP_Add: return 0x6B;
    case XK_KP_Separator: return 0x6C;
    case XK_KP_Subtract: return 0x6D;
    case XK_KP_Delete:
    case XK_KP_Decimal: return 0x6E;
    case XK_KP_Divide: return 0x6F;
    case XK_Num_Lock: return 0x90;
    case XK_Scroll_Lock: return 0x91;
    default: return std::nullopt;
    }
}

} // namespace vimlo::platform
