/*
 * Ties the command names a page may send to the code that runs them. A row made by command() joins
 * a name, a tuple of argument slots and a lambda; on a call, read_then_run reads the slots from
 * the payload, passes the values to the lambda and answers with what it returns. The lambdas do
 * little themselves: they take the calling window, the app or the recorder from the call where
 * they need it and forward to a module's function. The dispatcher reaches the rows through
 * find_command, which searches a single table built on first use.
 */
#include "app/command_table.h"

#include "app/own_commands.h"
#include "enumerate/enumerate_commands.h"
#include "export/export_commands.h"
#include "hotkeys/hotkey_commands.h"
#include "library/library_commands.h"
#include "recorder/recording_commands.h"
#include "settings/settings_commands.h"
#include "window_modes/window_mode_commands.h"

#include <cstdlib>

namespace vimlo {

namespace {

// The shell always names the calling window and its own handle; a call without them is a
// broken shell, not a bad argument.
WindowOps& calling_window(Invocation const& call)
{
    // Ends the process at once; an exception would instead be caught by run_guarded and reach the
    // page as an ordinary failure answer.
    if (!call.window)
        std::abort();
    return *call.window;
}

AppHandle& app_of(Invocation const& call)
{
    if (!call.app)
        std::abort();
    return *call.app;
}

// Goes through app_of, so a call without an app handle aborts here too.
Recorder& recorder_of(Invocation const& call)
{
    return app_of(call).recorder();
}

using arg::AnyValue;
using arg::Integer;
using arg::Number;
using arg::OptionalText;
using arg::Text;
using SettingsArg = arg::Record<RecordingSettings, read_recording_settings>;
using OptionsArg = arg::Record<ExportOptions, read_export_options>;
using HotkeyMapArg = arg::Record<HotkeyMap, read_hotkey_map>;

using Call = Invocation const&;

// In a row, the slots and the lambda's parameters after the call must agree in number, order and
// type, because values are handed over by position. The key strings must match the payload's keys
// exactly.
std::vector<CommandEntry> make_table()
{
    // What a lambda returns shapes the answer: nothing, as for win_close, is answered with null, a
    // Result with its value or its error's text, and a plain value with its JSON form.
    return {
        command("open_url", args(Text { "url" }), [](Call, std::string url) { open_url(url); }),
        command("win_close", no_args, [](Call call) { win_close(calling_window(call)); }),

        command("output_directory", no_args, [](Call) { return output_directory(); }),
        command("set_output_dir", args(Text { "path" }),
            [](Call call, std::string path) { return set_output_dir(app_of(call), path); }),
        command("save_settings", args(AnyValue { "settings" }),
            [](Call, nlohmann::json settings) { return save_settings(std::move(settings)); }),
        command("load_settings", no_args, [](Call) { return load_settings(); }),

        command("get_hotkeys", no_args, [](Call) { return get_hotkeys(); }),
        command("set_hotkeys", args(HotkeyMapArg { "map" }),
            [](Call call, HotkeyMap map) { return set_hotkeys(app_of(call), map); }),

        command("list_monitors", no_args, [](Call) { return commands::list_monitors(); }),
        command("list_windows", no_args, [](Call) { return commands::list_windows(); }),
        command("list_audio_devices", no_args, [](Call) { return commands::list_audio_devices(); }),

        command("enter_recording_mode", no_args,
            [](Call call) { return commands::enter_recording_mode(calling_window(call)); }),
        command("exit_recording_mode", no_args,
            [](Call call) { return commands::exit_recording_mode(calling_window(call)); }),
        command("resize_main", args(Number { "width" }, Number { "height" }), [](Call call, double width, double height) {
            // The payload's key order does not matter: {"height":600,"width":800} still gives
            // width 800 and height 600, since each slot looks up its own key.
            return commands::resize_main(calling_window(call), width, height);
        }),
        command("show_region_frame", args(Integer { "x" }, Integer { "y" }, Integer { "width" }, Integer { "height" }),
            [](Call call, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
                // All four are the same type, so the compiler would not notice two swapped slots;
                // only their order ties "x" to x.
                return commands::show_region_frame(app_of(call), x, y, width, height);
            }),
        command("hide_region_frame", no_args, [](Call call) { return commands::hide_region_frame(app_of(call)); }),
        command("win_minimize", no_args, [](Call call) { return commands::win_minimize(calling_window(call)); }),
        command("begin_region_select", no_args,
            [](Call call) { return commands::begin_region_select(calling_window(call)); }),
        command("finish_region_select", no_args,
            [](Call call) { return commands::finish_region_select(calling_window(call)); }),
        command("select_region", no_args, [](Call) { return commands::select_region(); }),

        command("start_recording", args(SettingsArg { "settings" }), [](Call call, RecordingSettings settings) {
            // Runs only once the settings have been read; settings that cannot be read are
            // answered as invalid args and the recorder is left untouched.
            return commands::start_recording(settings, recorder_of(call));
        }),
        command("pause_recording", no_args, [](Call call) { return commands::pause_recording(recorder_of(call)); }),
        command("resume_recording", no_args, [](Call call) { return commands::resume_recording(recorder_of(call)); }),
        command("stop_recording", no_args, [](Call call) { return commands::stop_recording(recorder_of(call)); }),
        command("cancel_recording", no_args, [](Call call) { return commands::cancel_recording(recorder_of(call)); }),
        command("export_recording", args(Text { "input" }, OptionsArg { "options" }, Text { "outPath" }),
            [](Call call, std::string input, ExportOptions options, std::string out_path) {
                // The slots are read in turn, so if "options" cannot be read the answer names that
                // key and "outPath" is not looked at.
                return commands::export_recording(app_of(call), input, options, out_path);
            }),

        command("take_screenshot", args(OptionalText { "monitorId" }),
            [](Call, std::optional<std::string> monitor_id) { return take_screenshot(monitor_id); }),
        command("list_recordings", no_args, [](Call) { return list_recordings(); }),
        command("recording_thumb", args(Text { "path" }), [](Call, std::string path) { return recording_thumb(path); }),
        command("delete_recording", args(Text { "path" }), [](Call, std::string path) { return delete_recording(path); }),
        command("cursor_data", args(Text { "path" }), [](Call, std::string path) { return cursor_data(path); }),
        command("reveal_in_folder", args(Text { "path" }), [](Call, std::string path) { return reveal_in_folder(path); }),
    };
}

} // namespace

std::vector<CommandEntry> const& command_table()
{
    // Built by the first caller, with the language making other threads wait until it is complete.
    // It is never changed afterwards, so pointers to its rows stay valid.
    static std::vector<CommandEntry> const table = make_table();
    return table;
}

CommandEntry const* find_command(std::string_view name)
{
    for (auto const& entry : command_table()) {
        // Names are compared exactly, including case; if a name stood in two rows, the first would
        // win.
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

} // namespace vimlo
