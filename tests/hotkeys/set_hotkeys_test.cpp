/*
 * Follows a hotkey map from a change request into the settings store, the table of bound actions
 * and the shortcut registrations, and then from a key press back to an action. RecordingShortcuts
 * and RecordingApp keep the calls and events they get, so the tests can compare them in order. The
 * rule behind most cases is that a change which can't be parsed or stored leaves the store, the
 * table and the registrations as they were.
 */
#include "hotkeys/hotkey_commands.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vimlo {
namespace {

using nlohmann::json;

// The keys are sorted, while registrations follow the order of the actions: toggle-record,
// toggle-pause, screenshot, region.
json const defaults = json::parse(
    R"({"region":"Ctrl+Alt+A","screenshot":"Ctrl+Alt+S","toggle-pause":"Ctrl+Alt+P","toggle-record":"Ctrl+Alt+R"})");

std::vector<std::string> const default_registrations { "register Control+Alt+KeyR", "register Control+Alt+KeyP",
    "register Control+Alt+KeyS", "register Control+Alt+KeyA" };

struct Case {
    char const* name;
    char const* map;
    // The answer: the map in force, or the exact error text.
    json answer;
    bool succeeds;
    // The registrations after the old table's hotkeys were taken back.
    std::vector<std::string> registered;
};

// The member order matters: the store's path is built from m_home, which must be constructed
// before the store and outlives it. The `.vimlo` folder isn't created here, so finding it later
// would show that something was written.
class SetHotkeys : public testing::TestWithParam<Case> {
protected:
    test::TempDir m_home;
    ConfigStore m_store { m_home.path() / ".vimlo" / "config.json" };
    HotkeyActions m_table;
    test::RecordingShortcuts m_shortcuts;
};

// The accelerator stays as typed, such as `alt + f1`, because the store keeps the user's text; the
// normalised form `Alt+F1` appears in the registration.
json with(char const* action, char const* accelerator)
{
    json map = defaults;
    map[action] = accelerator;
    return map;
}

// The index counts in the order of default_registrations, so 0 is toggle-record and 2 is
// screenshot. It isn't checked and must stay below four.
std::vector<std::string> defaults_with(std::size_t index, std::string registration)
{
    auto list = default_registrations;
    list[index] = std::move(registration);
    return list;
}

TEST_P(SetHotkeys, AppliesAllOrNothing)
{
    register_hotkeys_at_start(m_store, m_table, m_shortcuts);
    // Drops the registrations made at the start, so that the calls compared below come from
    // set_hotkeys alone.
    m_shortcuts.calls.clear();

    auto const outcome = set_hotkeys(m_store, m_table, m_shortcuts, json::parse(GetParam().map).get<HotkeyMap>());
    if (GetParam().succeeds) {
        ASSERT_TRUE(outcome.is_ok()) << outcome.error().text();
        EXPECT_EQ(outcome.value(), GetParam().answer);
        EXPECT_EQ(m_store.get("hotkeys"), GetParam().answer);
        // All four old hotkeys are released before the first new one is registered. A hotkey that
        // stays, or moves to another action, is therefore no longer held when it is registered
        // again.
        std::vector<std::string> expected { "unregister Control+Alt+KeyR", "unregister Control+Alt+KeyP",
            "unregister Control+Alt+KeyS", "unregister Control+Alt+KeyA" };
        expected.insert(expected.end(), GetParam().registered.begin(), GetParam().registered.end());
        EXPECT_EQ(m_shortcuts.calls, expected);
    } else {
        // An unusable text has to be found before anything is touched: no stored key, no
        // unregister call and no settings folder.
        ASSERT_TRUE(outcome.is_error());
        EXPECT_EQ(serialize_app_error(outcome.error()), GetParam().answer);
        EXPECT_EQ(m_store.get("hotkeys"), std::nullopt);
        EXPECT_TRUE(m_shortcuts.calls.empty());
        EXPECT_FALSE(std::filesystem::exists(m_home.path() / ".vimlo"));
    }
}

INSTANTIATE_TEST_SUITE_P(Hotkeys, SetHotkeys, testing::Values(
    Case { "one_action", R"({"toggle-record":"Ctrl+Shift+F9"})", with("toggle-record", "Ctrl+Shift+F9"), true,
        defaults_with(0, "register Control+Shift+F9") },
    Case { "unknown_id_neither_checked_nor_stored", R"({"toggle-record":"alt + f1","bogus":"???"})",
        with("toggle-record", "alt + f1"), true, defaults_with(0, "register Alt+F1") },
    Case { "empty_map_rewrites_the_current", "{}", defaults, true, default_registrations },
    Case { "same_accelerator_twice", R"({"screenshot":"Ctrl+Alt+R"})", with("screenshot", "Ctrl+Alt+R"), true,
        defaults_with(2, "register Control+Alt+KeyR") },
    Case { "unparsable", R"({"region":"Ctrl+Backspace"})", "사용할 수 없는 단축키입니다: Ctrl+Backspace", false, {} },
    Case { "empty_text", R"({"region":""})", "사용할 수 없는 단축키입니다: ", false, {} },
    Case { "blanks", R"({"toggle-pause":"  "})", "사용할 수 없는 단축키입니다:   ", false, {} }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(HotkeyTable, KeysTheSettingsFileCannotKeepAreNeitherStoredNorRegistered)
{
    test::TempDir home;
    // A plain file in the folder's place makes saving fail with ENOTDIR, which is 20 on Linux,
    // even for a user whom permissions wouldn't stop.
    std::ofstream(home.path() / ".vimlo") << "a file where the settings folder should be";
    ConfigStore store(home.path() / ".vimlo" / "config.json");
    HotkeyActions table;
    test::RecordingShortcuts shortcuts;
    register_hotkeys_at_start(store, table, shortcuts);
    shortcuts.calls.clear();

    auto const outcome = set_hotkeys(store, table, shortcuts, HotkeyMap { { "screenshot", "Ctrl+Shift+K" } });
    ASSERT_TRUE(outcome.is_error());
    EXPECT_EQ(outcome.error().text(), "Not a directory (os error 20)");
    EXPECT_TRUE(shortcuts.calls.empty()) << "the hotkeys in force were let go";
    EXPECT_EQ(get_hotkeys(store), defaults);
    test::RecordingApp app;
    // The presses show what the table holds: the old screenshot key still sends its action and the
    // new one sends nothing, hence one event.
    on_global_shortcut(app, table, Hotkey { Modifier::Control | Modifier::Alt, "KeyS" }, ShortcutState::Pressed);
    on_global_shortcut(app, table, Hotkey { Modifier::Control | Modifier::Shift, "KeyK" }, ShortcutState::Pressed);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].payload, "screenshot");
}

TEST(HotkeyTable, StoredValuesOverlayTheDefaultsWhenUsable)
{
    test::TempDir home;
    auto const file = home.path() / "config.json";
    // `Ctrl+9` is taken over, while blanks and the number 5 give way to the defaults.
    // `Ctrl+Backspace` is kept as text although it can't be parsed, and the unknown id `x` is
    // ignored.
    std::ofstream(file) << R"({"hotkeys":{"toggle-record":"Ctrl+9","toggle-pause":"   ","screenshot":5,"region":"Ctrl+Backspace","x":"A"}})";
    ConfigStore store(file);
    std::vector<std::pair<std::string, std::string>> const expected { { "toggle-record", "Ctrl+9" },
        { "toggle-pause", "Ctrl+Alt+P" }, { "screenshot", "Ctrl+Alt+S" }, { "region", "Ctrl+Backspace" } };
    EXPECT_EQ(current_hotkey_list(store), expected);

    // The unparsable one is shown as stored but bound to nothing.
    HotkeyActions table;
    test::RecordingShortcuts shortcuts;
    register_hotkeys_at_start(store, table, shortcuts);
    EXPECT_EQ(shortcuts.calls, (std::vector<std::string> { "register Control+Digit9", "register Control+Alt+KeyP",
                                   "register Control+Alt+KeyS" }));
}

TEST(HotkeyTable, APressSendsTheFirstBoundActionAndAReleaseNothing)
{
    test::TempDir home;
    ConfigStore store(home.path() / "config.json");
    HotkeyActions table;
    test::RecordingShortcuts shortcuts;
    // Even with this hotkey listed as refused, the press below must send its action, so a binding
    // doesn't depend on its registration.
    shortcuts.refused.push_back({ Modifier::Control | Modifier::Alt, "KeyR" });
    (void)set_hotkeys(store, table, shortcuts, HotkeyMap { { "screenshot", "Ctrl+Alt+R" } });

    test::RecordingApp app;
    Hotkey const pressed { Modifier::Control | Modifier::Alt, "KeyR" };
    // Of the three events just the second counts. Both toggle-record and screenshot are on
    // Ctrl+Alt+R, and toggle-record wins as the earlier action. Modifiers must match exactly, so
    // Control+KeyR without Alt finds nothing.
    on_global_shortcut(app, table, pressed, ShortcutState::Released);
    on_global_shortcut(app, table, pressed, ShortcutState::Pressed);
    on_global_shortcut(app, table, Hotkey { Modifier::Control, "KeyR" }, ShortcutState::Pressed);
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].name, "vimlo://hotkey");
    EXPECT_EQ(app.events[0].payload, "toggle-record");
}

} // namespace
} // namespace vimlo
