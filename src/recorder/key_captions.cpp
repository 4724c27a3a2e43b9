#include "recorder/key_captions.h"

namespace vimlo {

namespace {

constexpr int first_scanned_key = 8;
constexpr int last_scanned_key = 123;

bool is_character_key(int code)
{
    return code == 0x20 || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
}

}

std::optional<std::string> key_label(int code)
{
    switch (code) {
    case 0x08: return "Bksp";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "PgUp";
    case 0x22: return "PgDn";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Ins";
    case 0x2E: return "Del";
    default: break;
    }
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, char(code));
    if (code >= 112 && code <= 123)
        return "F" + std::to_string(code - 111);
    return std::nullopt;
}

std::vector<std::string> KeyCaptioner::presses(platform::KeyStates const& down)
{
    namespace vk = platform::virtual_key;
    bool ctrl = down[vk::Control];
    bool shift = down[vk::Shift];
    bool alt = down[vk::Menu];
    bool win = down[vk::LeftWin] || down[vk::RightWin];
    bool chord = ctrl || alt || win;

    std::vector<std::string> captions;
    for (int code = first_scanned_key; code <= last_scanned_key; ++code) {
        if (m_held[code]) {
            if (!down[code])
                m_held.reset(code);
            continue;
        }
        if (!down[code])
            continue;
        m_held.set(code); // also when it gives no caption
        auto label = key_label(code);
        if (!label || (is_character_key(code) && !chord))
            continue;
        std::string caption;
        if (ctrl)
            caption += "Ctrl+";
        if (alt)
            caption += "Alt+";
        if (win)
            caption += "Win+";
        if (shift && chord)
            caption += "Shift+";
        captions.push_back(caption + *label);
    }
    return captions;
}

} // namespace vimlo
