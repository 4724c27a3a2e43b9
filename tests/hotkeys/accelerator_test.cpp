/*
 * Holds a table of accelerator texts, each with the hotkey parse_accelerator must give or none if
 * it must refuse. Parts between plus signs may come in any order and letter case, with blanks
 * around them and empty parts between. Modifiers may repeat, but exactly one key has to remain.
 * Key names come out as codes such as KeyR, Digit1 or PageDown.
 */
#include "hotkeys/accelerator.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores.
struct Case {
    char const* name;
    char const* text;
    std::optional<Hotkey> expected;
};

Hotkey ctrl_alt(char const* code)
{
    return { Modifier::Control | Modifier::Alt, code };
}

class ParseAccelerator : public testing::TestWithParam<Case> { };

TEST_P(ParseAccelerator, GivesTheHotkeyOrNone)
{
    EXPECT_EQ(parse_accelerator(GetParam().text), GetParam().expected);
}

// Function numbers are bounded: f35 passes, F0 and F36 don't, F01 fails for its leading zero, and
// a huge number must not wrap into the range. `Up` gives the code ArrowUp, yet `ArrowUp` itself is
// refused as input.
INSTANTIATE_TEST_SUITE_P(Accelerators, ParseAccelerator, testing::Values(
    Case { "plain", "Ctrl+Alt+R", ctrl_alt("KeyR") },
    Case { "lower_case_and_blanks", "ctrl + alt + r", ctrl_alt("KeyR") },
    Case { "other_order", "Alt+Ctrl+R", ctrl_alt("KeyR") },
    Case { "key_before_modifiers", "R+Alt+Ctrl", ctrl_alt("KeyR") },
    Case { "long_words", "Control+Option+R", ctrl_alt("KeyR") },
    Case { "repeated_modifier_and_stray_plus", "+Ctrl++Ctrl+Alt+R+", ctrl_alt("KeyR") },
    Case { "super_words", "Win+Cmd+Meta+Super+Command+1", Hotkey { Modifier::Super, "Digit1" } },
    Case { "shift_function_key", "Shift+F12", Hotkey { Modifier::Shift, "F12" } },
    Case { "lone_function_key", "f35", Hotkey { Modifier::None, "F35" } },
    Case { "lone_letter", "a", Hotkey { Modifier::None, "KeyA" } },
    Case { "named_keys", "ctrl+pgdn", Hotkey { Modifier::Control, "PageDown" } },
    Case { "return_is_enter", "Alt+Return", Hotkey { Modifier::Alt, "Enter" } },
    Case { "esc", "Alt+esc", Hotkey { Modifier::Alt, "Escape" } },
    Case { "delete", "Ctrl+Delete", Hotkey { Modifier::Control, "Delete" } },
    Case { "arrow_word", "Ctrl+Up", Hotkey { Modifier::Control, "ArrowUp" } },
    Case { "modifiers_only", "Ctrl+Alt", std::nullopt },
    Case { "two_keys", "Ctrl+A+B", std::nullopt },
    Case { "backspace", "Ctrl+Backspace", std::nullopt },
    Case { "code_name_refused", "Ctrl+ArrowUp", std::nullopt },
    Case { "empty", "", std::nullopt },
    Case { "blanks", "   ", std::nullopt },
    Case { "f0", "F0", std::nullopt },
    Case { "leading_zero", "F01", std::nullopt },
    Case { "f36", "F36", std::nullopt },
    Case { "huge_function_number", "F99999999999999999999", std::nullopt },
    Case { "minus", "Ctrl+-", std::nullopt },
    Case { "non_ascii", "Ctrl+한", std::nullopt },
    Case { "keypad", "Ctrl+Numpad1", std::nullopt }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
