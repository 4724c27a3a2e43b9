/*
 * Feeds a KeyCaptioner a sequence of keyboard states and checks the captions it returns for the
 * final one. Each Case supplies the ticks and the expected texts, and one parameterized test body
 * runs them all. Earlier ticks only set up what was already down, so a key held across ticks can
 * be told from a new press.
 */
#include "recorder/key_captions.h"

#include <gtest/gtest.h>

using namespace vimlo;

namespace {

constexpr int Ctrl = 0x11, Shift = 0x10, Alt = 0x12, LWin = 0x5B, RWin = 0x5C;
constexpr int Tab = 0x09, Esc = 0x1B, Space = 0x20, F4 = 0x73, F5 = 0x74, Numpad1 = 0x61, CapsLock = 0x14;

// Letters and digits are passed as their character, 'C' being code 0x43. The order of the list is
// lost in the states: { Esc, Tab } must give Tab (0x09) before Esc (0x1B).
platform::KeyStates down(std::initializer_list<int> codes)
{
    platform::KeyStates states;
    for (int code : codes)
        states.set(std::size_t(code));
    return states;
}

struct Case {
    char const* name;
    std::vector<platform::KeyStates> ticks; // the keyboard at each tick
    std::vector<std::string> captions;      // all captions of the last tick
};

class KeyCaptions : public ::testing::TestWithParam<Case> { };

TEST_P(KeyCaptions, FollowThePressedKeys)
{
    // One captioner must see every tick of a case: in "letter_held_before_ctrl" C is already down
    // at the first tick, so adding Ctrl at the second gives no caption.
    KeyCaptioner captioner;
    std::vector<std::string> last;
    // Each tick overwrites the result, so captions of earlier ticks go unchecked, such as the
    // first F5 in "held_key_once".
    for (auto const& tick : GetParam().ticks)
        last = captioner.presses(tick);
    EXPECT_EQ(last, GetParam().captions);
}

// Case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, KeyCaptions,
    ::testing::Values(
        Case { "ctrl_c", { down({ Ctrl }), down({ Ctrl, 'C' }) }, { "Ctrl+C" } },
        Case { "shift_tab_is_tab", { down({ Shift }), down({ Shift, Tab }) }, { "Tab" } },
        Case { "ctrl_shift_esc", { down({ Ctrl, Shift }), down({ Ctrl, Shift, Esc }) }, { "Ctrl+Shift+Esc" } },
        Case { "win_shift_s", { down({ LWin, Shift }), down({ LWin, Shift, 'S' }) }, { "Win+Shift+S" } },
        Case { "right_win", { down({ RWin, 'D' }) }, { "Win+D" } },
        Case { "alt_f4", { down({ Alt, F4 }) }, { "Alt+F4" } },
        Case { "ctrl_alt_digit", { down({ Ctrl, Alt, '1' }) }, { "Ctrl+Alt+1" } },
        Case { "plain_letter", { down({ 'A' }) }, {} },
        Case { "shifted_letter", { down({ Shift, 'A' }) }, {} },
        Case { "plain_space", { down({ Space }) }, {} },
        Case { "ctrl_space", { down({ Ctrl, Space }) }, { "Ctrl+Space" } },
        Case { "function_key", { down({ F5 }) }, { "F5" } },
        Case { "held_key_once", { down({ F5 }), down({ F5 }), down({ F5 }) }, {} },
        Case { "pressed_again", { down({ F5 }), down({}), down({ F5 }) }, { "F5" } },
        Case { "two_keys_ascending", { down({ Esc, Tab }) }, { "Tab", "Esc" } },
        Case { "unlabelled_keys", { down({ Ctrl, Numpad1, CapsLock }) }, {} },
        Case { "letter_held_before_ctrl", { down({ 'C' }), down({ Ctrl, 'C' }) }, {} }),
    [](auto const& info) { return std::string(info.param.name); });

}
