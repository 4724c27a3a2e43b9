// The settings file as the real dispatcher keeps it across runs, in a home of the test's own.
#include "lib/json_depth.h"
#include "support/invoke_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using test::run_invoke;
using Lines = std::vector<std::string>;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison and not as an exception.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

void write_file(fs::path const& path, std::string const& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// For 3 levels this gives `[[[]]]`: valid JSON whose depth is exactly `levels`.
std::string nested_arrays(std::size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

// Found by prefix, as the rest of the name is not fixed here. The folder must exist, or the
// iterator throws.
std::vector<fs::path> broken_copies(fs::path const& folder)
{
    std::vector<fs::path> found;
    for (auto const& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("config.json.broken-"))
            found.push_back(entry.path());
    }
    return found;
}

struct UnreadableCase {
    char const* name;
    // A `std::string` and not a literal, because the deeply nested case is put together at run
    // time.
    std::string content;
};

class UnreadableSettingsFile : public testing::TestWithParam<UnreadableCase> { };

TEST_P(UnreadableSettingsFile, IsKeptAsideAndTheNextSaveHolds)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    write_file(file, GetParam().content);

    // The first load answers null for the unreadable file, not an error. The save must then
    // succeed, and the second load must see it within the same run.
    EXPECT_EQ(run_invoke(home.path(),
                  R"({"cmd":"load_settings"})" "\n"
                  R"({"cmd":"save_settings","args":{"settings":{"fps":60}}})" "\n"
                  R"({"cmd":"load_settings"})" "\n"),
        (Lines { R"({"ok":null})", R"({"ok":null})", R"({"ok":{"fps":60}})" }));
    // A new process has nothing in memory, so this answer comes from the file.
    EXPECT_EQ(run_invoke(home.path(), R"({"cmd":"load_settings"})" "\n"), Lines { R"({"ok":{"fps":60}})" });
    // The saved value sits under a `settings` key, indented by two spaces and with no newline at
    // the end.
    EXPECT_EQ(read_file(file), "{\n  \"settings\": {\n    \"fps\": 60\n  }\n}");

    auto const kept = broken_copies(file.parent_path());
    // One copy exactly: the later load, the save and the second run must not set anything else
    // aside.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), GetParam().content);
}

// Text that is cut off or is no JSON, valid JSON whose top level is no object, and an object
// nested far too deep get the same treatment.
INSTANTIATE_TEST_SUITE_P(Contents, UnreadableSettingsFile,
    testing::Values(
        UnreadableCase { "truncated", "{\n  \"hotkeys\": {\n    \"region\": \"Ctrl+Alt+A\",\n    \"scr" },
        UnreadableCase { "junk", "\x7f\x45\x4c\x46 binary junk \x01\x02" },
        UnreadableCase { "top_level_array", R"([{"settings":{"fps":30}}])" },
        UnreadableCase { "top_level_string", R"("settings")" },
        UnreadableCase { "nested_100000_deep", R"({"settings":)" + nested_arrays(100000) + "}" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(SettingsFile, AFolderInItsPlaceAnswersTheIoErrorToEveryWriteAndNothingChanges)
{
    test::TempDir home;
    auto const file = home.path() / ".vimlo" / "config.json";
    // This makes a folder named `config.json`, so the path exists but can be neither read nor
    // written as a file.
    fs::create_directories(file);
    auto const chosen = home.path() / "chosen";

    std::string const script = R"({"cmd":"load_settings"})" "\n"
        R"({"cmd":"save_settings","args":{"settings":{"fps":60}}})" "\n"
        R"({"cmd":"load_settings"})" "\n"
        R"({"cmd":"set_hotkeys","args":{"map":{"region":"Ctrl+Alt+Q"}}})" "\n"
        R"({"cmd":"get_hotkeys"})" "\n"
        R"({"cmd":"set_output_dir","args":{"path":")" + chosen.string() + "\"}}\n"
        R"({"cmd":"output_directory"})" "\n";
    // The keys are in alphabetical order, which counts because the answers are compared as text.
    std::string const defaults = R"({"ok":{"region":"Ctrl+Alt+A","screenshot":"Ctrl+Alt+S","toggle-pause":"Ctrl+Alt+P","toggle-record":"Ctrl+Alt+R"}})";
    std::string const default_folder = R"({"ok":")" + (home.path() / "Videos/Vimlo").string() + "\"}";
    // Every read answers what the file holds (nothing), in this run as in the next.
    Lines const expected {
        R"({"ok":null})",
        R"x({"err":"Is a directory (os error 21)"})x",
        R"({"ok":null})",
        R"x({"err":"Is a directory (os error 21)"})x",
        defaults,
        R"x({"err":"Is a directory (os error 21)"})x",
        default_folder,
    };
    EXPECT_EQ(run_invoke(home.path(), script), expected);
    // The second run would show a value that a refused write had left on disk.
    EXPECT_EQ(run_invoke(home.path(), R"({"cmd":"load_settings"})" "\n" R"({"cmd":"get_hotkeys"})" "\n" R"({"cmd":"output_directory"})" "\n"),
        (Lines { R"({"ok":null})", defaults, default_folder }));
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_TRUE(fs::is_empty(file.parent_path() / "config.json"));
    // The folder `config.json` is the only entry, so no set-aside copy and no half-written file
    // lies next to it.
    EXPECT_EQ(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()), 1);
}

TEST(SettingsFile, ArgumentsNestedTooDeepAreRefusedAndTheFileKeepsTheLastSave)
{
    test::TempDir home;
    std::string const too_deep = nested_arrays(100000);
    // The deepest value that is accepted. The third save below wraps it in one more pair of
    // brackets and is refused, while the save after that sends it bare and succeeds, which pins
    // the limit to the exact level.
    std::string const deepest = nested_arrays(json_depth_limit);
    // The refusals do not end the run: the load at the end still answers, with the value of the
    // first save. `start_recording` is refused for its arguments in the same way as a save.
    auto const lines = run_invoke(home.path(),
        R"({"cmd":"save_settings","args":{"settings":{"fps":60}}})" "\n"
        R"({"cmd":"save_settings","args":{"settings":)" + too_deep + "}}\n"
        R"({"cmd":"save_settings","args":{"settings":[)" + deepest + "]}}\n"
        R"({"cmd":"start_recording","args":{"settings":)" + too_deep + "}}\n"
        R"({"cmd":"load_settings"})" "\n");
    std::string const refusal = "recursion limit exceeded: the value nests deeper than 128 levels";
    EXPECT_EQ(lines,
        (Lines {
            R"({"ok":null})",
            R"({"err":"invalid args `settings` for command `save_settings`: )" + refusal + "\"}",
            R"({"err":"invalid args `settings` for command `save_settings`: )" + refusal + "\"}",
            R"({"err":"invalid args `settings` for command `start_recording`: )" + refusal + "\"}",
            R"({"ok":{"fps":60}})",
        }));

    // As deep as is allowed is kept, and read back by the next start.
    EXPECT_EQ(run_invoke(home.path(), R"({"cmd":"save_settings","args":{"settings":)" + deepest + "}}\n"),
        Lines { R"({"ok":null})" });
    // In the file the value sits inside an outer object, one level deeper than in the request, and
    // reading has to allow for that. Otherwise a value accepted by the save would be set aside as
    // broken at the next start.
    EXPECT_EQ(run_invoke(home.path(), R"({"cmd":"load_settings"})" "\n"), Lines { R"({"ok":)" + deepest + "}" });
    EXPECT_TRUE(broken_copies(home.path() / ".vimlo").empty());
}

} // namespace
} // namespace vimlo
