/*
 * Checks which ffmpeg and ffprobe the program picks: the one beside the executable first, then the
 * search path's. The lookup tests plant small scripts in temporary folders, point PATH at one of
 * them where the search matters, and compare the path that comes back. The last suite runs the
 * machine's own programs through the command builders and reads their version line.
 */
#include "ffmpeg/locate.h"

#include "support/fake_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>

namespace vimlo {
namespace {

// Sets the search path for one test and puts the old one back.
class SearchPath {
public:
    explicit SearchPath(std::string const& value)
    {
        // The old value is copied before setenv runs, because the pointer getenv returns may not
        // outlive a change to the variable.
        if (char const* old = std::getenv("PATH"))
            m_old = old;
        setenv("PATH", value.c_str(), 1);
    }
    ~SearchPath()
    {
        // An unset PATH is not the same as an empty one, so a variable that was missing is removed
        // again.
        if (m_old)
            setenv("PATH", m_old->c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    std::optional<std::string> m_old;
};

enum class Found { Beside, SearchPath, Nowhere };

struct LocateCase {
    char const* what;
    std::vector<std::string> beside; // files beside the executable
    bool ffmpeg_on_search_path;
    Found found;
};

class LocateFfmpeg : public testing::TestWithParam<LocateCase> { };

TEST_P(LocateFfmpeg, PrefersTheProgramBesideTheExecutable)
{
    test::TempDir folder;
    auto const beside = folder.path() / "app folder";
    auto const search = folder.path() / "bin";
    std::filesystem::create_directories(beside);
    std::filesystem::create_directories(search);
    for (auto const& name : GetParam().beside)
        test::write_script(beside, name, "exit 0");
    // The planted ffmpeg succeeds only when its first argument is -version. Without it the folder
    // holds a script whose name merely starts with ffmpeg, which must not count as a find.
    if (GetParam().ffmpeg_on_search_path)
        test::write_script(search, "ffmpeg", "[ \"$1\" = -version ] && exit 0; exit 1");
    else
        test::write_script(search, "ffmpeg-like", "exit 0");
    // PATH is replaced, not extended, so an ffmpeg installed on the machine cannot turn a Nowhere
    // case into a find.
    SearchPath path(search.string());

    auto const found = locate_ffmpeg(beside);
    switch (GetParam().found) {
    case Found::Beside:
        EXPECT_EQ(found, beside / "ffmpeg");
        break;
    case Found::SearchPath:
        // A find on the search path comes back as the bare name, not as the full path in the
        // folder.
        EXPECT_EQ(found, std::filesystem::path("ffmpeg"));
        break;
    case Found::Nowhere:
        EXPECT_EQ(found, std::nullopt);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, LocateFfmpeg,
    testing::Values(
        LocateCase { "beside before the search path", { "ffmpeg" }, true, Found::Beside },
        LocateCase { "beside alone", { "ffmpeg" }, false, Found::Beside },
        LocateCase { "windows names beside are not taken", { "ffmpeg.exe", "ffmpeg-x86_64-pc-windows-msvc.exe" }, true,
            Found::SearchPath },
        LocateCase { "the search path", {}, true, Found::SearchPath },
        LocateCase { "windows names beside and none on the search path", { "ffmpeg.exe" }, false, Found::Nowhere },
        LocateCase { "nowhere", {}, false, Found::Nowhere }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(LocateFfmpegSearch, AProgramThatFailsItsVersionRunIsNotTaken)
{
    test::TempDir folder;
    test::write_script(folder.path(), "ffmpeg", "exit 1");
    SearchPath path(folder.path().string());
    // With no folder to look beside, the script on PATH is the one candidate, and its exit code of
    // 1 rules it out.
    EXPECT_EQ(locate_ffmpeg(std::nullopt), std::nullopt);
}

// ffprobe, which ships with ffmpeg: the one beside the executable, else the search path's.
TEST(LocateFfprobe, IsTheOneBesideTheExecutableElseTheSearchPaths)
{
    test::TempDir folder;
    EXPECT_EQ(locate_ffprobe(folder.path()), std::filesystem::path("ffprobe"));
    EXPECT_EQ(locate_ffprobe(std::nullopt), std::filesystem::path("ffprobe"));
    test::write_script(folder.path(), "ffprobe", "exit 0");
    EXPECT_EQ(locate_ffprobe(folder.path()), folder.path() / "ffprobe");
}

struct CommandCase {
    char const* program;
    // A function, so that the command is built inside the test and not while the cases are
    // registered.
    std::function<platform::Command()> command;
};

void PrintTo(CommandCase const& value, std::ostream* out) { *out << value.program; }

class ProgramCommand : public testing::TestWithParam<CommandCase> { };

TEST_P(ProgramCommand, RunsThisMachinesProgram)
{
    auto command = GetParam().command();
    command.arg("-version").set_stdout(platform::Stdio::pipe());
    auto outcome = command.output();
    // std::get throws when the outcome holds anything but an Output, which fails the test.
    auto& output = std::get<platform::Output>(outcome);
    EXPECT_TRUE(output.stdout_bytes.starts_with(std::string(GetParam().program) + " version")) << output.stdout_bytes;
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramCommand,
    testing::Values(CommandCase { "ffmpeg", [] { return ffmpeg_command().release_value(); } }, CommandCase { "ffprobe", ffprobe_command }),
    [](auto const& info) { return std::string(info.param.program); });

} // namespace
} // namespace vimlo
