/*
 * Overlays the default accelerators with the stored ones and keeps the parsed result in a locked
 * table. The list is read from the store on each call, while the table changes only through
 * replace, so a stored change reaches the shortcut handler after a rebuild.
 */
#include "hotkeys/hotkey_table.h"

#include "hotkeys/accelerator.h"
#include "lib/white_space.h"

namespace vimlo {

bool is_hotkey_action(std::string_view id)
{
    for (auto const& entry : DEFAULT_HOTKEYS) {
        if (entry.action == id)
            return true;
    }
    return false;
}

void HotkeyActions::replace(std::vector<HotkeyBinding> bindings)
{
    std::lock_guard lock(m_mutex);
    m_bindings = std::move(bindings);
}

// Returns a copy, so callers can register or unregister while walking it without holding the lock.
std::vector<Hotkey> HotkeyActions::hotkeys() const
{
    std::lock_guard lock(m_mutex);
    std::vector<Hotkey> out;
    for (auto const& binding : m_bindings)
        out.push_back(binding.hotkey);
    return out;
}

std::optional<std::string> HotkeyActions::action_for(Hotkey const& pressed) const
{
    std::lock_guard lock(m_mutex);
    for (auto const& binding : m_bindings) {
        // Modifiers must match exactly: Ctrl+Shift+R does not trigger a binding of Ctrl+R. If two
        // actions share a hotkey, the earlier one in the table wins.
        if (binding.hotkey == pressed)
            return binding.action;
    }
    return std::nullopt;
}

HotkeyActions& hotkey_actions()
{
    static HotkeyActions table;
    return table;
}

std::vector<std::pair<std::string, std::string>> current_hotkey_list(ConfigStore& store)
{
    auto const stored = store.get("hotkeys");
    std::vector<std::pair<std::string, std::string>> list;
    for (auto const& entry : DEFAULT_HOTKEYS) {
        std::string accelerator(entry.accelerator);
        if (stored && stored->is_object()) {
            auto const it = stored->find(entry.action);
            // A missing, non-string or blank member falls back to the default one action at a
            // time; a stored "region" of "  " yields "Ctrl+Alt+A".
            if (it != stored->end() && it->is_string() && !is_blank(it->get_ref<std::string const&>()))
                accelerator = it->get<std::string>();
        }
        list.emplace_back(std::string(entry.action), std::move(accelerator));
    }
    return list;
}

HotkeyMap current_hotkey_map(ConfigStore& store)
{
    HotkeyMap map;
    for (auto& [action, accelerator] : current_hotkey_list(store))
        map.emplace(std::move(action), std::move(accelerator));
    return map;
}

void rebuild_hotkey_actions(ConfigStore& store, HotkeyActions& table)
{
    std::vector<HotkeyBinding> bindings;
    for (auto& [action, accelerator] : current_hotkey_list(store)) {
        // Stored text that does not parse leaves its action without a hotkey; the default does not
        // step in here.
        if (auto hotkey = parse_accelerator(accelerator))
            bindings.push_back({ std::move(*hotkey), std::move(action) });
    }
    table.replace(std::move(bindings));
}

nlohmann::json hotkey_map_json(HotkeyMap const& map)
{
    // Starts as an object so that an empty map gives {} and not null.
    nlohmann::json out = nlohmann::json::object();
    for (auto const& [action, accelerator] : map)
        out[action] = accelerator;
    return out;
}

} // namespace vimlo
