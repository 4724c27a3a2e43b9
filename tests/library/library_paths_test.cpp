// The library commands on paths that are not recordings, through the real dispatcher in a
// home of the test's own (which is also the folder the tool runs in).
#include "support/invoke_child.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <map>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using test::run_invoke;

void write_file(fs::path const& path, std::string const& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

std::string call_line(std::string const& command, std::string const& path)
{
    return nlohmann::json { { "cmd", command }, { "args", { { "path", path } } } }.dump() + "\n";
}

struct PathCase {
    char const* name;
    char const* path; // under the home, or as it stands when relative
    bool relative;
};

class NotARecording : public testing::TestWithParam<PathCase> { };

// Every file the case sets up is still in its place, with its content, after each command.
TEST_P(NotARecording, IsRefusedByEveryLibraryCommandAndLeftAlone)
{
    test::TempDir home;
    auto const& c = GetParam();
    write_file(home.path() / "notes.txt", "notes");
    write_file(home.path() / "notes.txt.cursor.json", "{\"nocursor\":true}");
    write_file(home.path() / "Videos/vimlo-a.mp4", "video");
    write_file(home.path() / "vimlo-a.mp4", "relative video");
    write_file(home.path() / "vimlo-a.mp4.cursor.json", "{\"w\":1}");
    fs::create_directories(home.path() / "folder.mp4/inside");
    write_file(home.path() / "folder.mp4.thumb.jpg", "thumb");
    write_file(home.path() / "no-extension", "data");
    fs::create_symlink(home.path() / "Videos", home.path() / "linked-folder.mp4");
    auto snapshot = [&] {
        std::map<std::string, std::string> files;
        for (auto const& entry : fs::recursive_directory_iterator(home.path())) {
            if (entry.is_regular_file())
                files[entry.path().string()] = read_file(entry.path());
        }
        return files;
    };
    auto const before = snapshot();
    std::string const path = c.relative ? std::string(c.path) : (home.path() / c.path).string();

    auto const lines = run_invoke(home.path(),
        call_line("delete_recording", path) + call_line("recording_thumb", path) + call_line("cursor_data", path));
    std::string const refusal = nlohmann::json { { "err", "녹화 파일이 아닙니다: " + path } }.dump();
    EXPECT_EQ(lines, (std::vector<std::string> { refusal, refusal, refusal }));
    EXPECT_EQ(snapshot(), before);
    EXPECT_FALSE(fs::exists(home.path() / ".local/share/Trash/files"));
}

INSTANTIATE_TEST_SUITE_P(Paths, NotARecording,
    testing::Values(
        PathCase { "relative_recording_name", "vimlo-a.mp4", true },
        PathCase { "relative_with_folder", "Videos/vimlo-a.mp4", true },
        PathCase { "dot_relative", "./vimlo-a.mp4", true },
        PathCase { "empty", "", true },
        PathCase { "text_file", "notes.txt", false },
        PathCase { "no_extension", "no-extension", false },
        PathCase { "folder_named_like_a_recording", "folder.mp4", false },
        PathCase { "link_to_a_folder", "linked-folder.mp4", false },
        PathCase { "the_home_folder", "", false },
        PathCase { "extension_only", ".mp4", false }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(LibraryPaths, ARecordingNamedInUpperCaseIsARecording)
{
    test::TempDir home;
    auto const recording = home.path() / "Videos/vimlo-b.MP4";
    write_file(recording, "video");
    write_file(recording.string() + ".cursor.json", "[1]");
    auto const lines = run_invoke(home.path(), call_line("cursor_data", recording.string()) + call_line("delete_recording", recording.string()));
    EXPECT_EQ(lines, (std::vector<std::string> { R"({"ok":[1]})", R"({"ok":null})" }));
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/Trash/files/vimlo-b.MP4"));
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/Trash/files/vimlo-b.MP4.cursor.json"));
}

TEST(LibraryPaths, SideFilesThatAreNotFilesStayWhereTheyAre)
{
    test::TempDir home;
    auto const recording = home.path() / "Videos/vimlo-c.mp4";
    write_file(recording, "video");
    fs::create_directories(recording.string() + ".cursor.json/inside");
    fs::create_directories(recording.string() + ".thumb.jpg");
    auto const lines = run_invoke(home.path(), call_line("cursor_data", recording.string()) + call_line("delete_recording", recording.string()));
    EXPECT_EQ(lines, (std::vector<std::string> { R"({"ok":null})", R"({"ok":null})" }));
    EXPECT_TRUE(fs::is_directory(recording.string() + ".cursor.json/inside"));
    EXPECT_TRUE(fs::is_directory(recording.string() + ".thumb.jpg"));
    EXPECT_TRUE(fs::exists(home.path() / ".local/share/Trash/files/vimlo-c.mp4"));
}

struct SideFileCase {
    char const* name;
    std::string content;
};

class UnusableCursorSideFile : public testing::TestWithParam<SideFileCase> { };

TEST_P(UnusableCursorSideFile, AnswersNull)
{
    test::TempDir home;
    auto const recording = home.path() / "Videos/vimlo-d.mp4";
    write_file(recording, "video");
    write_file(recording.string() + ".cursor.json", GetParam().content);
    EXPECT_EQ(run_invoke(home.path(), call_line("cursor_data", recording.string())), std::vector<std::string> { R"({"ok":null})" });
}

INSTANTIATE_TEST_SUITE_P(Contents, UnusableCursorSideFile,
    testing::Values(
        SideFileCase { "nested_100000_deep", std::string(100000, '[') + std::string(100000, ']') },
        SideFileCase { "deep_inside_an_object", "{\"points\":" + std::string(129, '[') + std::string(129, ']') + "}" },
        SideFileCase { "truncated", "{\"points\":[{\"t\":0.5,\"x\":" }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
