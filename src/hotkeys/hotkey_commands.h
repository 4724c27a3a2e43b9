#pragma once

#include "app/app_handle.h"
#include "hotkeys/hotkey_table.h"
#include "lib/json_read.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

namespace vimlo {

// The `map` argument of set_hotkeys: an object whose members are all strings.
[[nodiscard]] Read<HotkeyMap> read_hotkey_map(nlohmann::json const&);

// The four accelerators now in force.
[[nodiscard]] nlohmann::json get_hotkeys(ConfigStore&);
[[nodiscard]] nlohmann::json get_hotkeys();

// Checks the known actions' accelerators, stores all four, moves the registrations to the new
// table and answers the map in force; an accelerator that does not parse changes nothing and
// answers "사용할 수 없는 단축키입니다: {text}", and a settings file that cannot keep the map
// changes nothing either and answers the I/O error. Registration failures are ignored.
[[nodiscard]] Result<nlohmann::json> set_hotkeys(ConfigStore&, HotkeyActions&, GlobalShortcuts&, HotkeyMap const&);
[[nodiscard]] Result<nlohmann::json> set_hotkeys(AppHandle&, HotkeyMap const&);

// Builds the table from the stored accelerators and registers its hotkeys in table order,
// ignoring failures; the setup at start calls it once.
void register_hotkeys_at_start(ConfigStore&, HotkeyActions&, GlobalShortcuts&);
void register_hotkeys_at_start(AppHandle&);

enum class ShortcutState { Pressed, Released };

// The global-shortcut handler: a press of a bound hotkey sends "vimlo://hotkey" with the
// action id to every page.
void on_global_shortcut(AppHandle&, HotkeyActions const&, Hotkey const&, ShortcutState);
void on_global_shortcut(AppHandle&, Hotkey const&, ShortcutState);

} // namespace vimlo
