#pragma once

#include "platform/input.h"

#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// The caption text of a virtual-key code from 8 to 123, or none for keys that are never
// captioned (modifiers, Caps Lock, the keypad, ...).
std::optional<std::string> key_label(int virtual_key);

// Turns successive keyboard states into the captions of the keys that went down. Keys
// are named by virtual-key codes; only 8 to 123 are looked at.
class KeyCaptioner {
public:
    // The captions of this state's presses, in ascending code order.
    std::vector<std::string> presses(platform::KeyStates const& down);

private:
    platform::KeyStates m_held;
};

} // namespace vimlo
