/*
 * Answers the commands' calls from memory and appends each one to a public list that a test reads
 * afterwards. Hotkey calls become lines of text, events keep their payload, and allowed folders
 * are kept as paths. Only a hotkey listed in `refused` gets an error.
 */
#include "support/recording_app.h"
#include "support/test_home.h"

#include <algorithm>

namespace vimlo::test {

std::string hotkey_text(Hotkey const& hotkey)
{
    std::string text;
    // Control and Shift with code KeyR give "Control+Shift+KeyR"; without modifiers the code
    // stands alone.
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

Result<void> RecordingShortcuts::register_hotkey(Hotkey const& hotkey)
{
    // Logged before the refusal is decided, so a refused attempt shows up in `calls` too.
    calls.push_back("register " + hotkey_text(hotkey));
    if (std::find(refused.begin(), refused.end(), hotkey) != refused.end())
        return AppError::message("the hotkey is already registered");
    return {};
}

Result<void> RecordingShortcuts::unregister_hotkey(Hotkey const& hotkey)
{
    calls.push_back("unregister " + hotkey_text(hotkey));
    return {};
}

RecordingApp::RecordingApp()
{
    (void)test_home();
}

WindowOps* RecordingApp::window(std::string_view label)
{
    if (label == "main")
        return &main_window;
    if (label == "regionframe")
        return &region_frame;
    // Any other label is answered with null, as for a window that does not exist.
    return nullptr;
}

void RecordingApp::emit(std::string_view event, nlohmann::json const& payload)
{
    events.push_back({ std::string(event), payload });
}

Result<void> RecordingApp::allow_directory(std::filesystem::path const& folder, bool)
{
    allowed.push_back(folder);
    return {};
}

} // namespace vimlo::test
