/*
 * Connects the stored accelerators, the table of parsed bindings and the system-wide shortcut
 * registrations. A change goes through the store first, then the table is rebuilt from the store
 * and its hotkeys are registered. A key press takes the other direction: the table gives the
 * action, which is emitted to the page. The shorter overloads pass in the process-wide store and
 * table.
 */
#include "hotkeys/hotkey_commands.h"

#include "hotkeys/accelerator.h"

#include <fmt/format.h>

namespace vimlo {

namespace {

void register_all(GlobalShortcuts& shortcuts, std::vector<Hotkey> const& hotkeys)
{
    for (auto const& hotkey : hotkeys)
        (void)shortcuts.register_hotkey(hotkey); // taken by another program: that action stays silent
}

} // namespace

Read<HotkeyMap> read_hotkey_map(nlohmann::json const& value)
{
    if (!value.is_object())
        return invalid_type(value, "a map");
    HotkeyMap map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // One member that is not a string fails the whole read, so a caller never gets a partial
        // map.
        auto text = read_text(it.value());
        if (!text.is_ok())
            return ReadError { text.reason() };
        map.emplace(it.key(), std::move(text.value()));
    }
    return map;
}

nlohmann::json get_hotkeys(ConfigStore& store)
{
    return hotkey_map_json(current_hotkey_map(store));
}

nlohmann::json get_hotkeys()
{
    return get_hotkeys(config_store());
}

Result<nlohmann::json> set_hotkeys(ConfigStore& store, HotkeyActions& table, GlobalShortcuts& shortcuts, HotkeyMap const& map)
{
    // All accelerators are checked before anything is written, so one bad text leaves the store,
    // the table and the registrations as they were. Unknown actions are skipped here and in the
    // merge below.
    for (auto const& [action, accelerator] : map) {
        if (is_hotkey_action(action) && !parse_accelerator(accelerator))
            return AppError::message(fmt::format("사용할 수 없는 단축키입니다: {}", accelerator));
    }
    // Starting from the current map lets a caller send a subset: a map with only "screenshot"
    // keeps the accelerators of the other three.
    HotkeyMap merged = current_hotkey_map(store);
    for (auto const& [action, accelerator] : map) {
        if (is_hotkey_action(action))
            merged[action] = accelerator;
    }
    // Keys the file cannot keep are not taken either: the keys in force stay the ones that
    // the store, the page and the next start all name.
    VIMLO_TRY(store.set("hotkeys", hotkey_map_json(merged)));

    // Must run before the rebuild, because the table is the record of which old hotkeys to
    // release; afterwards it holds the new ones.
    for (auto const& hotkey : table.hotkeys())
        (void)shortcuts.unregister_hotkey(hotkey);
    rebuild_hotkey_actions(store, table);
    register_all(shortcuts, table.hotkeys());
    return get_hotkeys(store);
}

Result<nlohmann::json> set_hotkeys(AppHandle& app, HotkeyMap const& map)
{
    return set_hotkeys(config_store(), hotkey_actions(), app.shortcuts(), map);
}

void register_hotkeys_at_start(ConfigStore& store, HotkeyActions& table, GlobalShortcuts& shortcuts)
{
    rebuild_hotkey_actions(store, table);
    register_all(shortcuts, table.hotkeys());
}

void register_hotkeys_at_start(AppHandle& app)
{
    register_hotkeys_at_start(config_store(), hotkey_actions(), app.shortcuts());
}

void on_global_shortcut(AppHandle& app, HotkeyActions const& table, Hotkey const& pressed, ShortcutState state)
{
    // Without this, one keystroke would emit the action twice, on press and on release.
    if (state == ShortcutState::Released)
        return;
    if (auto action = table.action_for(pressed))
        app.emit("vimlo://hotkey", *action);
}

void on_global_shortcut(AppHandle& app, Hotkey const& pressed, ShortcutState state)
{
    on_global_shortcut(app, hotkey_actions(), pressed, state);
}

} // namespace vimlo
