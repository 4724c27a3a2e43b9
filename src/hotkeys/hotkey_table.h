#pragma once

// The four hotkey actions, their accelerators (defaults overlaid with the stored ones) and
// the table of parsed bindings that the shortcut handler searches.

#include "hotkeys/hotkey.h"
#include "settings/config_store.h"

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vimlo {

struct HotkeyDefault {
    std::string_view action;
    std::string_view accelerator;
};

// In the order of every list of the actions.
inline constexpr std::array<HotkeyDefault, 4> DEFAULT_HOTKEYS { {
    { "toggle-record", "Ctrl+Alt+R" },
    { "toggle-pause", "Ctrl+Alt+P" },
    { "screenshot", "Ctrl+Alt+S" },
    { "region", "Ctrl+Alt+A" },
} };

[[nodiscard]] bool is_hotkey_action(std::string_view id);

// Action id to accelerator text.
using HotkeyMap = std::map<std::string, std::string>;

struct HotkeyBinding {
    Hotkey hotkey;
    std::string action;
};

// The parsed bindings, in DEFAULT_HOTKEYS order, without the actions whose accelerator
// does not parse. Every method takes the table's own lock; none calls out while holding it.
class HotkeyActions {
public:
    void replace(std::vector<HotkeyBinding>);
    [[nodiscard]] std::vector<Hotkey> hotkeys() const;
    // The action of the first binding whose hotkey equals `pressed`.
    [[nodiscard]] std::optional<std::string> action_for(Hotkey const& pressed) const;

private:
    mutable std::mutex m_mutex; // guards m_bindings
    std::vector<HotkeyBinding> m_bindings;
};

// The process-wide table, empty until the first rebuild.
[[nodiscard]] HotkeyActions& hotkey_actions();

// The four (action, accelerator) pairs: the default, or the stored `hotkeys` member of the
// action when it is a string that is not blank (then untrimmed).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> current_hotkey_list(ConfigStore&);
[[nodiscard]] HotkeyMap current_hotkey_map(ConfigStore&);

// Parses the current list into the table; registers nothing.
void rebuild_hotkey_actions(ConfigStore&, HotkeyActions&);

[[nodiscard]] nlohmann::json hotkey_map_json(HotkeyMap const&);

} // namespace vimlo
