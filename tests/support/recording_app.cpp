#include "support/recording_app.h"

#include <algorithm>

namespace vimlo::test {

std::string hotkey_text(Hotkey const& hotkey)
{
    std::string text;
    if (has_modifier(hotkey.modifiers, Modifier::Control))
        text += "Control+";
    if (has_modifier(hotkey.modifiers, Modifier::Alt))
        text += "Alt+";
    if (has_modifier(hotkey.modifiers, Modifier::Shift))
        text += "Shift+";
    if (has_modifier(hotkey.modifiers, Modifier::Super))
        text += "Super+";
    return text + hotkey.code;
}

std::optional<std::string> RecordingShortcuts::register_hotkey(Hotkey const& hotkey)
{
    calls.push_back("register " + hotkey_text(hotkey));
    if (std::find(refused.begin(), refused.end(), hotkey) != refused.end())
        return "the hotkey is already registered";
    return std::nullopt;
}

std::optional<std::string> RecordingShortcuts::unregister_hotkey(Hotkey const& hotkey)
{
    calls.push_back("unregister " + hotkey_text(hotkey));
    return std::nullopt;
}

WindowOps* RecordingApp::window(std::string_view label)
{
    if (label == "main")
        return &main_window;
    if (label == "regionframe")
        return &region_frame;
    return nullptr;
}

void RecordingApp::emit(std::string_view event, nlohmann::json const& payload)
{
    events.push_back({ std::string(event), payload });
}

bool RecordingApp::allow_directory(std::filesystem::path const& folder, bool)
{
    allowed.push_back(folder);
    return true;
}

} // namespace vimlo::test
