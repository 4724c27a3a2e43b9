#pragma once

#include <cstdint>
#include <string>

namespace vimlo {

enum class Modifier : std::uint8_t {
    None = 0,
    Alt = 1 << 0,
    Control = 1 << 1,
    Shift = 1 << 2,
    Super = 1 << 3,
};

constexpr Modifier operator|(Modifier a, Modifier b)
{
    return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has_modifier(Modifier set, Modifier one)
{
    return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(one)) != 0;
}

// One key combination of the global-shortcut service: modifiers plus one physical key,
// named by its W3C UI Events code ("KeyR", "Digit1", "F5", "ArrowUp", "Space", ...).
struct Hotkey {
    Modifier modifiers { Modifier::None };
    std::string code;

    bool operator==(Hotkey const&) const = default;
};

} // namespace vimlo
