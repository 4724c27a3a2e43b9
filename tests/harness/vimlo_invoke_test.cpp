// The harness itself: vimlo-invoke run as a child, as the other suites and people use it.
#include "support/invoke_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vimlo {
namespace {

using test::run_invoke;

// Four requests go in together and four lines come back in the same order. A refused command
// answers with an `err` line and doesn't stop the ones after it.
TEST(VimloInvoke, AnswersEachLineInOrder)
{
    test::TempDir home;
    auto const lines = run_invoke(home.path(),
        R"({"cmd":"start_recording","args":{}})" "\n"
        R"({"cmd":"get_hotkeys"})" "\n"
        R"({"cmd":"start_recording","args":"<bytes>"})" "\n"
        R"({"cmd":"Get_hotkeys"})" "\n");
    // Missing args and a bytes payload share a prefix but end in different reasons; the text
    // `<bytes>` as args is what produces the second. Command names are case-sensitive, so
    // `Get_hotkeys` isn't found.
    std::vector<std::string> const expected {
        R"({"err":"invalid args `settings` for command `start_recording`: command start_recording missing required key settings"})",
        R"({"ok":{"region":"Ctrl+Alt+A","screenshot":"Ctrl+Alt+S","toggle-pause":"Ctrl+Alt+P","toggle-record":"Ctrl+Alt+R"}})",
        R"({"err":"invalid args `settings` for command `start_recording`: command start_recording expected a value for key settings but the IPC call used a bytes payload"})",
        R"({"err":"Command Get_hotkeys not found"})",
    };
    EXPECT_EQ(lines, expected);
}

TEST(VimloInvoke, SettingsSavedInOneRunLoadInTheNextInKeyOrder)
{
    test::TempDir home;
    auto const first = run_invoke(home.path(), R"({"cmd":"save_settings","args":{"settings":{"b":1,"a":{"d":2,"c":[]}}}})" "\n");
    EXPECT_EQ(first, std::vector<std::string> { R"({"ok":null})" });
    // The second run shares just the home folder with the first, so the settings must come from
    // disk. Keys come back sorted at both levels, `a` before `b` and `c` before `d`.
    auto const second = run_invoke(home.path(), R"({"cmd":"load_settings"})" "\n");
    EXPECT_EQ(second, std::vector<std::string> { R"({"ok":{"a":{"c":[],"d":2},"b":1}})" });
}

TEST(VimloInvoke, TracesTheWindowsThatChanged)
{
    test::TempDir home;
    auto const lines = run_invoke(home.path(),
        R"({"cmd":"get_hotkeys"})" "\n" R"({"cmd":"win_close","window":"regionframe"})" "\n", "--trace-windows --scale 2");
    // Two requests give three lines: one answer each, then the trace of the window that win_close
    // changed.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"ok":null})");
    EXPECT_EQ(lines[2],
        R"({"window":"regionframe","x":0,"y":0,"w":800,"h":600,"visible":false,"onTop":true,"resizable":false,"shadow":false,"ignoreCursor":false,"focused":false})");
}

} // namespace
} // namespace vimlo
