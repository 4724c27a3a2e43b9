/*
 * Sends commands by name and payload through invoke_handler, as the page would, and checks whether
 * each is handled, how many answers it gives and what they say. The helper call() builds the
 * invocation around a test app and collects the answers in an Answer, which the tests then
 * inspect. A table of cases pins the exact texts of argument errors; the other dispatch tests
 * cover unknown names, the command table and the choice of window. The last two tests leave the
 * dispatcher out and give resolve_media_info a result directly.
 */
#include "app/command_table.h"
#include "app/dispatcher.h"
#include "support/recording_app.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <set>

namespace vimlo {
namespace {

using nlohmann::json;

// What one call led to. `success` and `value` hold the last answer and mean something only when
// `answers` isn't 0; `handled` is what invoke_handler returned.
struct Answer {
    bool handled { false };
    bool success { false };
    nlohmann::ordered_json value;
    int answers { 0 };
};

// Without a window the call comes from the app's main window. The responder writes into a local
// variable by reference, so a command has to answer before invoke_handler returns; an answer given
// later would be neither counted nor have a place to go.
Answer call(test::RecordingApp& app, std::string name, InvokePayload payload, WindowOps* window = nullptr)
{
    (void)test::test_home(); // settings commands must not touch the real home
    Invocation invocation { std::move(name), std::move(payload), window ? window : &app.main_window, &app };
    Answer answer;
    answer.handled = invoke_handler(invocation, [&](bool success, nlohmann::ordered_json value) {
        answer.success = success;
        answer.value = std::move(value);
        // Counted rather than flagged, so that a second answer shows up instead of just replacing
        // the first.
        ++answer.answers;
    });
    return answer;
}

// The other kind of payload, raw bytes instead of JSON. It has no keys, so a command that reads an
// argument must refuse it whatever the bytes are.
InvokePayload const bytes = std::vector<std::uint8_t> { 1, 2, 3 };

struct ArgumentCase {
    char const* name;
    char const* command;
    InvokePayload payload;
    // The exact failure text, or empty when the arguments must read and the command run.
    std::string failure;
};

class DispatcherArguments : public testing::TestWithParam<ArgumentCase> { };

// Each case gets an app of its own, so no state passes from one to the next.
TEST_P(DispatcherArguments, AnswersOnceWithTheArgumentErrorOrRuns)
{
    test::RecordingApp app;
    auto const answer = call(app, GetParam().command, GetParam().payload);
    ASSERT_TRUE(answer.handled);
    EXPECT_EQ(answer.answers, 1);
    if (GetParam().failure.empty()) {
        // A command whose arguments were read may still fail for a reason of its own, such as a
        // machine without a screen. Only a text that starts with "invalid args" shows that the
        // reading failed.
        if (!answer.success) {
            EXPECT_FALSE(answer.value.get<std::string>().starts_with("invalid args")) << answer.value;
        }
    } else {
        EXPECT_FALSE(answer.success);
        EXPECT_EQ(answer.value, GetParam().failure);
    }
}

// Gives arrays inside each other with the innermost one empty: 3 levels make "[[[]]]". At least
// one level is needed, since parse throws on a text without a value.
json nested_arrays(std::size_t levels)
{
    return json::parse(std::string(levels, '[') + std::string(levels, ']'));
}

// Takes 64 bits so that a case can go past the 32-bit range. The other members are the same in
// each case, which leaves fps alone to decide the outcome.
json recording_settings_with_fps(std::uint64_t fps)
{
    auto settings = json::parse(R"({"mode":"fullscreen","systemAudio":false,"micEnabled":false,"webcamEnabled":false,"countdown":0,
        "showClicks":false,"showKeys":false,"autoZoom":false,"smoothCursor":false,"background":{"kind":"none","value":""},
        "padding":0,"cornerRadius":0,"shadow":false})");
    settings["fps"] = fps;
    return settings;
}

// Options that can be read in full, so that the case using them gets past `options` and fails at
// the missing `outPath`.
json const minimal_options = json::parse(R"({"format":"mp4","fps":30,"scale":1,"quality":90})");

// Arguments are read in a fixed order and the first bad one is named: export_recording with a
// wrong `options` and no `input` complains about `input`. For an optional argument, a missing key
// and null both run, while a wrong type or a bytes payload is still refused. Nesting counts only
// in members that are read: 200 levels break the limit of 128 in `settings` but pass in `unknown`.
// The fps texts lack the "invalid args" prefix, and 2147483648 is printed as sent, not wrapped to
// a negative number. Case names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Dispatch, DispatcherArguments, testing::Values(
    ArgumentCase { "empty_settings", "start_recording", json::object(),
        "invalid args `settings` for command `start_recording`: command start_recording missing required key settings" },
    ArgumentCase { "payload_not_an_object", "start_recording", json::array({ 1 }),
        "invalid args `settings` for command `start_recording`: command start_recording missing required key settings" },
    ArgumentCase { "bytes_payload", "start_recording", bytes,
        "invalid args `settings` for command `start_recording`: command start_recording expected a value for key settings but the IPC call used a bytes payload" },
    ArgumentCase { "null_settings", "start_recording", json { { "settings", nullptr } },
        "invalid args `settings` for command `start_recording`: invalid type: null, expected struct RecordingSettings" },
    ArgumentCase { "width_as_text", "resize_main", json { { "width", "800" }, { "height", 600 } },
        R"(invalid args `width` for command `resize_main`: invalid type: string "800", expected f64)" },
    ArgumentCase { "height_missing", "resize_main", json { { "width", 800 } },
        "invalid args `height` for command `resize_main`: command resize_main missing required key height" },
    ArgumentCase { "fractional_width_runs", "resize_main", json { { "width", 800.5 }, { "height", 600 } }, "" },
    ArgumentCase { "fractional_x", "show_region_frame", json { { "x", 1.5 }, { "y", 0 }, { "width", 1 }, { "height", 1 } },
        "invalid args `x` for command `show_region_frame`: invalid type: floating point `1.5`, expected i32" },
    ArgumentCase { "x_beyond_i32", "show_region_frame", json { { "x", 3000000000u } },
        "invalid args `x` for command `show_region_frame`: invalid value: integer `3000000000`, expected i32" },
    ArgumentCase { "y_read_after_x", "show_region_frame", json { { "x", 1 }, { "y", true } },
        "invalid args `y` for command `show_region_frame`: invalid type: boolean `true`, expected i32" },
    ArgumentCase { "no_monitor_runs", "take_screenshot", json::object(), "" },
    ArgumentCase { "null_monitor_runs", "take_screenshot", json { { "monitorId", nullptr } }, "" },
    ArgumentCase { "numeric_monitor", "take_screenshot", json { { "monitorId", 5 } },
        "invalid args `monitorId` for command `take_screenshot`: invalid type: integer `5`, expected a string" },
    ArgumentCase { "optional_text_from_bytes", "take_screenshot", bytes,
        "invalid args `monitorId` for command `take_screenshot`: command take_screenshot expected a value for key monitorId but the IPC call used a bytes payload" },
    ArgumentCase { "export_reads_input_first", "export_recording", json { { "options", 1 } },
        "invalid args `input` for command `export_recording`: command export_recording missing required key input" },
    ArgumentCase { "export_options_without_quality", "export_recording",
        json { { "input", "a.mp4" }, { "options", { { "format", "mp4" }, { "fps", 30 }, { "scale", 1 } } } },
        "invalid args `options` for command `export_recording`: missing field `quality`" },
    ArgumentCase { "export_out_path_last", "export_recording", json { { "input", "a.mp4" }, { "options", minimal_options } },
        "invalid args `outPath` for command `export_recording`: command export_recording missing required key outPath" },
    ArgumentCase { "hotkey_map_as_text", "set_hotkeys", json { { "map", "x" } },
        R"(invalid args `map` for command `set_hotkeys`: invalid type: string "x", expected a map)" },
    ArgumentCase { "hotkey_map_member_not_text", "set_hotkeys", json { { "map", { { "region", 1 } } } },
        "invalid args `map` for command `set_hotkeys`: invalid type: integer `1`, expected a string" },
    ArgumentCase { "save_settings_without_settings", "save_settings", json { { "regionBorder", true } },
        "invalid args `settings` for command `save_settings`: command save_settings missing required key settings" },
    ArgumentCase { "url_null", "open_url", json { { "url", nullptr } },
        "invalid args `url` for command `open_url`: invalid type: null, expected a string" },
    ArgumentCase { "path_bytes", "delete_recording", bytes,
        "invalid args `path` for command `delete_recording`: command delete_recording expected a value for key path but the IPC call used a bytes payload" },
    ArgumentCase { "extra_members_ignored", "get_hotkeys", json { { "unknown", 1 } }, "" },
    // Deeper than any argument the page sends, yet shallow enough for the table to copy.
    ArgumentCase { "settings_nested_200_deep", "save_settings", json { { "settings", nested_arrays(200) } },
        "invalid args `settings` for command `save_settings`: recursion limit exceeded: the value nests deeper than 128 levels" },
    ArgumentCase { "options_nested_200_deep", "export_recording", json { { "input", "/a.mp4" }, { "options", nested_arrays(200) } },
        "invalid args `options` for command `export_recording`: recursion limit exceeded: the value nests deeper than 128 levels" },
    ArgumentCase { "deep_member_never_read_is_ignored", "get_hotkeys", json { { "unknown", nested_arrays(200) } }, "" },
    ArgumentCase { "fps_beyond_i32", "start_recording", json { { "settings", recording_settings_with_fps(2147483648u) } },
        "프레임 속도는 1에서 240 사이여야 합니다: 2147483648" },
    ArgumentCase { "fps_zero", "start_recording", json { { "settings", recording_settings_with_fps(0) } },
        "프레임 속도는 1에서 240 사이여야 합니다: 0" },
    ArgumentCase { "fps_241", "start_recording", json { { "settings", recording_settings_with_fps(241) } },
        "프레임 속도는 1에서 240 사이여야 합니다: 241" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(Dispatch, UnknownNamesAreLeftToTheShell)
{
    test::RecordingApp app;
    // Near misses in case, a trailing blank and an added letter: names are matched exactly,
    // without trimming or folding.
    for (char const* name : { "Start_recording", "start_recording ", "", "start_recordings", "START_RECORDING" }) {
        auto const answer = call(app, name, json::object());
        EXPECT_FALSE(answer.handled) << name;
        // An unhandled call must leave the responder alone, because whoever takes over still has
        // to answer it.
        EXPECT_EQ(answer.answers, 0) << name;
    }
    EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

TEST(Dispatch, TableHoldsTheThirtyTwoCommandsOnce)
{
    std::set<std::string_view> const expected {
        "open_url", "win_close", "output_directory", "set_output_dir", "save_settings", "load_settings",
        "get_hotkeys", "set_hotkeys", "list_monitors", "list_windows", "list_audio_devices",
        "enter_recording_mode", "exit_recording_mode", "resize_main", "show_region_frame", "hide_region_frame",
        "win_minimize", "begin_region_select", "finish_region_select", "select_region", "start_recording",
        "pause_recording", "resume_recording", "stop_recording", "cancel_recording", "export_recording",
        "take_screenshot", "list_recordings", "recording_thumb", "delete_recording", "cursor_data", "reveal_in_folder",
    };
    std::set<std::string_view> names;
    for (auto const& entry : command_table())
        names.insert(entry.name);
    // The size is checked beside the names because a set hides duplicates: a command entered twice
    // would give 33 entries and still the same 32 names. A new command has to be added to the list
    // above and to this count.
    EXPECT_EQ(command_table().size(), 32u);
    EXPECT_EQ(names, expected);
}

// An empty object and a byte payload: every command with a payload argument refuses both,
// and the others run; either way the call is answered once.
TEST(Dispatch, EveryCommandAnswersExactlyOnceWhateverItsPayload)
{
    for (auto const& entry : command_table()) {
        for (auto const& payload : { InvokePayload(json::object()), bytes }) {
            // A new app for each call, so that a recording or a window state left by one command
            // can't change how the next one answers. Whether the command succeeds isn't checked,
            // as that depends on the machine.
            test::RecordingApp app;
            auto const answer = call(app, std::string(entry.name), payload);
            EXPECT_TRUE(answer.handled) << entry.name;
            EXPECT_EQ(answer.answers, 1) << entry.name;
        }
    }
}

TEST(Dispatch, WinCloseClosesTheCallingWindow)
{
    test::RecordingApp app;
    // Called from the region frame and not from the default main window, so a win_close that
    // always closed `main` would fail both checks on the recorded calls.
    auto const answer = call(app, "win_close", json::object(), &app.region_frame);
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(answer.value, nullptr);
    EXPECT_EQ(app.region_frame.calls, std::vector<std::string> { "close" });
    EXPECT_TRUE(app.main_window.calls.empty());
}

TEST(MediaInfoWriter, WritesTheMembersInOrderWithoutBlanks)
{
    // The path holds single backslashes here; writing it as JSON doubles them, which is what the
    // raw string below expects.
    MediaInfo const info { "C:\\Users\\a\\Videos\\Vimlo\\vimlo-1.mp4", 12400, 1920, 1080, 4200000 };
    // Empty until the responder is called, so a writer that never answers fails the assertion
    // rather than comparing default values. The value is kept as dumped text, because the order of
    // the members and the absence of blanks show only there.
    std::optional<std::pair<bool, std::string>> answer;
    resolve_media_info(info, [&](bool success, nlohmann::ordered_json value) { answer = { success, value.dump() }; });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->first);
    EXPECT_EQ(answer->second,
        R"({"path":"C:\\Users\\a\\Videos\\Vimlo\\vimlo-1.mp4","durationMs":12400,"width":1920,"height":1080,"sizeBytes":4200000})");
}

TEST(MediaInfoWriter, AnswersAnErrorWithItsText)
{
    std::optional<std::pair<bool, nlohmann::ordered_json>> answer;
    // An error goes in where the other test passes a MediaInfo, and comes out as a failure whose
    // value is the bare text, not an object around it.
    resolve_media_info(AppError::not_recording(), [&](bool success, nlohmann::ordered_json value) { answer = { success, value }; });
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->first);
    EXPECT_EQ(answer->second, "녹화가 진행 중이 아닙니다.");
}

} // namespace
} // namespace vimlo
