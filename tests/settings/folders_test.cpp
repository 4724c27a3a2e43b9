/*
 * Each test sends JSON commands, one per line, to a child process started in a temporary folder,
 * and compares the answer lines as exact text. The commands of one script share a run, so an
 * `output_directory` at the end shows what the earlier commands left behind. What should or should
 * not be on disk is checked once the child has answered. The helpers build requests and expected
 * answers with the JSON library, so paths are escaped alike on both sides.
 */
#include "support/invoke_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// Built with the JSON library, so a quote or backslash in a path comes out escaped. `dump()`
// without arguments puts in no spaces, which matters as answers are compared as text.
std::string ok_line(std::string const& text)
{
    return nlohmann::json { { "ok", text } }.dump();
}

// The newline ends the request, so calls can be joined with `+` into one script.
std::string call_line(char const* command, std::string const& path)
{
    return nlohmann::json { { "cmd", command }, { "args", { { "path", path } } } }.dump() + "\n";
}

void write_config(fs::path const& home, std::string const& text)
{
    fs::create_directories(home / ".vimlo");
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the child starts.
    std::ofstream(home / ".vimlo" / "config.json", std::ios::binary) << text;
}

struct Case {
    char const* name;
    char const* config; // nullptr: no file
    char const* expected; // "<home>" stands for the home folder
};

class OutputDirectory : public testing::TestWithParam<Case> { };

TEST_P(OutputDirectory, IsTheStoredFolderOrTheDefault)
{
    test::TempDir home;
    if (GetParam().config)
        write_config(home.path(), GetParam().config);
    auto const lines = test::run_invoke(home.path(), R"({"cmd":"output_directory"})" "\n");
    std::string expected = GetParam().expected;
    // Only the first placeholder is replaced, and 6 is the length of `<home>`. With the home
    // `/tmp/h`, `<home>/Videos/Vimlo` becomes `/tmp/h/Videos/Vimlo`; ` /srv/rec ` has no
    // placeholder and stays as it is.
    if (auto at = expected.find("<home>"); at != std::string::npos)
        expected.replace(at, 6, home.path().string());
    EXPECT_EQ(lines, std::vector<std::string> { ok_line(expected) });
}

// A stored path comes back with its outer spaces. One of nothing but white space counts as not
// set, and so does a value of the wrong type or a file whose top level is no object.
INSTANTIATE_TEST_SUITE_P(Settings, OutputDirectory, testing::Values(
    Case { "first_start", nullptr, "<home>/Videos/Vimlo" },
    Case { "stored", R"({"output_dir":" /srv/rec "})", " /srv/rec " },
    Case { "blank", R"({"output_dir":" \t "})", "<home>/Videos/Vimlo" },
    Case { "number", R"({"output_dir":5})", "<home>/Videos/Vimlo" },
    Case { "foreign_array", "[1]", "<home>/Videos/Vimlo" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(SettingsCommands, FirstStartCreatesNothingUntilAChange)
{
    test::TempDir home;
    auto const lines = test::run_invoke(home.path(),
        R"({"cmd":"load_settings"})" "\n" R"({"cmd":"get_hotkeys"})" "\n" R"({"cmd":"output_directory"})" "\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], R"({"ok":null})");
    // The three commands above are reads, and a read must not create the settings folder. The
    // missing file is answered with null, not with an error.
    EXPECT_FALSE(fs::exists(home.path() / ".vimlo"));
}

TEST(SettingsCommands, SetOutputDirCreatesAndStoresTheUntrimmedPath)
{
    test::TempDir home;
    auto const folder = home.path() / " out ";
    // A regular file in the middle of a path: no folder `f/x` can be made below it, which gives
    // the third call its error.
    std::ofstream(home.path() / "f") << "a file";
    // The blank path of the second call is accepted but creates nothing that the last command
    // would report: the folder of the first call is still the answer, after the failed third call
    // too.
    auto const lines = test::run_invoke(home.path(),
        call_line("set_output_dir", folder.string()) + call_line("set_output_dir", "  ")
            + call_line("set_output_dir", (home.path() / "f" / "x").string()) + R"({"cmd":"output_directory"})" "\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], R"({"ok":null})");
    EXPECT_EQ(lines[1], R"({"ok":null})");
    // The delimiter `x` is needed because the message holds `)"`, which would end a plain raw
    // string.
    EXPECT_EQ(lines[2], R"x({"err":"Not a directory (os error 20)"})x");
    EXPECT_EQ(lines[3], ok_line(folder.string()));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(SettingsCommands, SetOutputDirRefusesARelativePathAndCreatesNothing)
{
    test::TempDir home;
    // The second path starts with a space before its slash, so it is not absolute. It is judged
    // untrimmed, and the error repeats it as sent, hence the two spaces after the colon below.
    auto const lines = test::run_invoke(home.path(),
        call_line("set_output_dir", "relative/out") + call_line("set_output_dir", " " + (home.path() / "out").string())
            + R"({"cmd":"output_directory"})" "\n");
    EXPECT_EQ(lines,
        (std::vector<std::string> {
            R"({"err":"저장 폴더는 절대 경로여야 합니다: relative/out"})",
            nlohmann::json { { "err", "저장 폴더는 절대 경로여야 합니다:  " + (home.path() / "out").string() } }.dump(),
            ok_line((home.path() / "Videos/Vimlo").string()),
        }));
    // The program runs in the home folder here, so a relative folder would have been made in it.
    EXPECT_FALSE(fs::exists(home.path() / "relative"));
    EXPECT_FALSE(fs::exists(home.path() / ".vimlo"));
}

TEST(SettingsCommands, SetOutputDirThatTheSettingsFileCannotKeepIsNotTheOutputFolder)
{
    test::TempDir home;
    // With a regular file under this name the settings folder cannot be made, so storing fails
    // although the chosen folder itself could be created.
    std::ofstream(home.path() / ".vimlo") << "a file where the settings folder should be";
    fs::create_directories(home.path() / "kept");
    auto const folder = home.path() / "kept" / "new" / "chosen";
    auto const lines = test::run_invoke(home.path(), call_line("set_output_dir", folder.string()) + R"({"cmd":"output_directory"})" "\n");
    EXPECT_EQ(lines,
        (std::vector<std::string> { R"x({"err":"Not a directory (os error 20)"})x", ok_line((home.path() / "Videos/Vimlo").string()) }));
    // The folders made for it are gone again; the one that was there stays.
    EXPECT_TRUE(fs::is_directory(home.path() / "kept"));
    EXPECT_FALSE(fs::exists(home.path() / "kept" / "new"));
}

TEST(SettingsCommands, HomeFallsBackToTheCurrentFolder)
{
    test::TempDir cwd;
    // With both variables unset the home is `.`, so the default folder is answered as a relative
    // path and the settings land below the folder the child runs in.
    auto const lines = test::run_invoke_with_env("env -u USERPROFILE -u HOME", cwd.path(),
        R"({"cmd":"output_directory"})" "\n" R"({"cmd":"save_settings","args":{"settings":null}})" "\n");
    EXPECT_EQ(lines, (std::vector<std::string> { R"({"ok":"./Videos/Vimlo"})", R"({"ok":null})" }));
    EXPECT_TRUE(fs::exists(cwd.path() / ".vimlo" / "config.json"));
}

TEST(SettingsCommands, UserProfileComesBeforeHome)
{
    test::TempDir profile;
    test::TempDir home;
    // Both variables are set and the child runs in the folder of `HOME`, so the expected path can
    // come from `USERPROFILE` alone.
    auto const lines = test::run_invoke_with_env("env USERPROFILE='" + profile.path().string() + "' HOME='" + home.path().string() + "'",
        home.path(), R"({"cmd":"output_directory"})" "\n");
    EXPECT_EQ(lines, std::vector<std::string> { ok_line((profile.path() / "Videos/Vimlo").string()) });
}

} // namespace
} // namespace vimlo
