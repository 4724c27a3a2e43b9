// Files that someone else put in a shared output folder under recordings' names, met through the
// real back end (vimlo-invoke) in a home of the test's own: nothing outside the output folder is
// read, written or shown because of them, and none of them holds up a command.

#include "support/fake_program.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/open_watch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char const* genuine_name = "vimlo-20250101-120000.mp4";
constexpr char const* planted_name = "vimlo-20990101-000000.mp4";
// Longer than any run these commands make on a genuine recording takes, even on a loaded machine.
constexpr std::chrono::seconds patience { 30 };

void write_file(fs::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// A text playlist of one segment, as ffmpeg reads one when it guesses a file's format.
std::string playlist_of(std::string const& segment)
{
    return "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n" + segment + "\n#EXT-X-ENDLIST\n";
}

json export_options(std::string const& format)
{
    return { { "format", format }, { "fps", 15 }, { "scale", 1 }, { "quality", 90 } };
}

class PlantedFiles : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(output());
        test::make_video(output() / genuine_name, 1);
        // A folder of the user's own that nobody else may look into, with a video in it.
        fs::create_directories(home() / "Private");
        test::make_video(home() / "Private/family.ts", 1);
        test::make_video(home() / "Private/family.mp4", 1);
        fs::permissions(home() / "Private", fs::perms::owner_all);
        fs::create_directories(home() / ".ssh");
        write_file(home() / ".ssh/id_rsa", "-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEAAAAA\n");
        fs::permissions(home() / ".ssh/id_rsa", fs::perms::owner_read | fs::perms::owner_write);
    }

    void TearDown() override
    {
        // A pipe that a reader is waiting on is let go, so that a build that opened it ends.
        std::error_code error;
        for (auto const& entry : fs::directory_iterator(output(), error)) {
            if (!entry.is_fifo(error))
                continue;
            int const fd = ::open(entry.path().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    fs::path home() const { return m_home.path(); }
    fs::path output() const { return home() / "Videos/Vimlo"; }
    fs::path planted() const { return output() / planted_name; }

    test::InvokeSession& invoke()
    {
        if (!m_invoke)
            m_invoke = std::make_unique<test::InvokeSession>(home());
        return *m_invoke;
    }

    // The command's answer, or null when none comes within the patience.
    json answer_of(std::string const& command, json const& args)
    {
        invoke().send(command, args);
        return invoke().next_answer(patience);
    }

    json export_of(fs::path const& input, std::string const& format, fs::path const& out)
    {
        return answer_of("export_recording", { { "input", input.string() }, { "options", export_options(format) }, { "outPath", out.string() } });
    }

    std::vector<std::string> listed_names()
    {
        std::vector<std::string> names;
        for (auto const& file : answer_of("list_recordings", json::object()).value("ok", json::array()))
            names.push_back(file.value("name", ""));
        return names;
    }

    test::TempDir m_home;
    std::unique_ptr<test::InvokeSession> m_invoke;
};

TEST_F(PlantedFiles, APlaylistWhoseSegmentIsAPipeHoldsUpNoCommand)
{
    write_file(planted(), playlist_of(std::string(planted_name) + ".seg.ts"));
    ASSERT_EQ(::mkfifo((output() / (std::string(planted_name) + ".seg.ts")).c_str(), 0666), 0);

    // As the library asks when the card comes into view.
    auto const thumb = answer_of("recording_thumb", { { "path", planted().string() } });
    ASSERT_FALSE(thumb.is_null()) << "recording_thumb never answered";
    EXPECT_EQ(thumb, (json { { "ok", nullptr } }));

    auto const monitors = answer_of("list_monitors", json::object());
    ASSERT_FALSE(monitors.is_null()) << "no command answers after the thumbnail";
    EXPECT_TRUE(monitors.contains("ok")) << monitors.dump();
    EXPECT_EQ(answer_of("recording_thumb", { { "path", (output() / genuine_name).string() } }),
        (json { { "ok", (output() / genuine_name).string() + ".thumb.jpg" } }));
    auto const exported = export_of(planted(), "mp4", output() / "vimlo-20990101-000000-export.mp4");
    ASSERT_FALSE(exported.is_null()) << "the export never answered";
    EXPECT_EQ(exported, (json { { "err", "원본이 온전한 녹화 파일이 아닙니다: " + planted().string() } }));
    EXPECT_FALSE(fs::exists(output() / "vimlo-20990101-000000-export.mp4"));
}

struct ExportWay {
    char const* name;
    char const* format;
};

class PlaylistOfAPrivateVideo : public PlantedFiles, public testing::WithParamInterface<ExportWay> { };

// The playlist names a video in a folder that only the user may read: neither the thumbnail nor
// an export opens it, and nothing of it reaches the shared folder.
TEST_P(PlaylistOfAPrivateVideo, IsNeitherShownNorExported)
{
    write_file(planted(), playlist_of("../../Private/family.ts"));
    auto const out = output() / (std::string("vimlo-20990101-000000-export.") + GetParam().format);
    test::OpenWatch watch({ home() / "Private/family.ts" });

    auto const thumb = answer_of("recording_thumb", { { "path", planted().string() } });
    auto const exported = export_of(planted(), GetParam().format, out);

    EXPECT_EQ(thumb, (json { { "ok", nullptr } }));
    EXPECT_FALSE(fs::exists(planted().string() + ".thumb.jpg"));
    EXPECT_EQ(exported, (json { { "err", "원본이 온전한 녹화 파일이 아닙니다: " + planted().string() } }));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(watch.opened(), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Ways, PlaylistOfAPrivateVideo,
    testing::Values(ExportWay { "copy", "mp4" }, ExportWay { "gif", "gif" }, ExportWay { "webm", "webm" }),
    [](auto const& info) { return std::string(info.param.name); });

struct PlantedEntry {
    char const* name;
    // Puts it at `at` for the home `home`; answers the file it leads to (none for itself).
    fs::path (*plant)(fs::path const& home, fs::path const& at);
};

void PrintTo(PlantedEntry const& entry, std::ostream* out) { *out << entry.name; }

class PlantedUnderARecordingsName : public PlantedFiles, public testing::WithParamInterface<PlantedEntry> { };

// Under a recording's name only a regular file is a recording: a link (to a key of the user's,
// to a private video, to a device), a pipe or a folder there is neither listed nor read, nor
// shown, exported, deleted or given a thumbnail.
TEST_P(PlantedUnderARecordingsName, IsNeitherListedNorReadNorTouched)
{
    auto const target = GetParam().plant(home(), planted());
    std::optional<test::OpenWatch> watch;
    if (!target.empty() && target.string().starts_with(home().string()))
        watch.emplace(std::vector<fs::path> { target });
    auto const out = output() / "vimlo-20990101-000000-export.mp4";
    std::string const refused = "녹화 파일이 아닙니다: " + planted().string();

    EXPECT_EQ(listed_names(), std::vector<std::string> { genuine_name });
    EXPECT_EQ(answer_of("recording_thumb", { { "path", planted().string() } }), (json { { "err", refused } }));
    EXPECT_EQ(answer_of("cursor_data", { { "path", planted().string() } }), (json { { "err", refused } }));
    EXPECT_EQ(export_of(planted(), "mp4", out), (json { { "err", "원본이 일반 파일이 아닙니다: " + planted().string() } }));
    EXPECT_EQ(answer_of("delete_recording", { { "path", planted().string() } }), (json { { "err", refused } }));

    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted().string() + ".thumb.jpg")));
    EXPECT_TRUE(fs::exists(fs::symlink_status(planted())));
    EXPECT_FALSE(fs::exists(home() / ".local/share/Trash/files"));
    if (watch)
        EXPECT_EQ(watch->opened(), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Entries, PlantedUnderARecordingsName,
    testing::Values(
        PlantedEntry { "link_to_a_key",
            [](fs::path const& home, fs::path const& at) {
                fs::create_symlink(home / ".ssh/id_rsa", at);
                return home / ".ssh/id_rsa";
            } },
        PlantedEntry { "link_to_a_private_video",
            [](fs::path const& home, fs::path const& at) {
                fs::create_symlink(home / "Private/family.mp4", at);
                return home / "Private/family.mp4";
            } },
        PlantedEntry { "link_to_a_device",
            [](fs::path const&, fs::path const& at) {
                fs::create_symlink("/dev/zero", at);
                return fs::path("/dev/zero");
            } },
        PlantedEntry { "pipe",
            [](fs::path const&, fs::path const& at) {
                EXPECT_EQ(::mkfifo(at.c_str(), 0666), 0);
                return fs::path();
            } },
        PlantedEntry { "folder",
            [](fs::path const&, fs::path const& at) {
                fs::create_directory(at);
                return fs::path();
            } }),
    [](auto const& info) { return std::string(info.param.name); });

// Side files that are links are not the recording's: they are neither read nor sent to the trash
// with it, and what they lead to stays where it is.
TEST_F(PlantedFiles, DeletingARecordingLeavesSideFilesThatAreLinks)
{
    auto const recording = output() / genuine_name;
    fs::create_directories(home() / "Documents");
    write_file(home() / "Documents/notes.json", R"({"nocursor":true,"points":[]})");
    fs::create_symlink(home() / "Documents/notes.json", recording.string() + ".cursor.json");
    fs::create_symlink(home() / "Private/family.mp4", recording.string() + ".webcam.mp4");
    test::OpenWatch watch({ home() / "Documents/notes.json", home() / "Private/family.mp4" });

    EXPECT_EQ(answer_of("cursor_data", { { "path", recording.string() } }), (json { { "ok", nullptr } }));
    EXPECT_EQ(answer_of("delete_recording", { { "path", recording.string() } }), (json { { "ok", nullptr } }));

    EXPECT_TRUE(fs::exists(home() / ".local/share/Trash/files" / genuine_name));
    for (auto const* suffix : { ".cursor.json", ".webcam.mp4" }) {
        EXPECT_TRUE(fs::is_symlink(recording.string() + suffix)) << suffix;
        EXPECT_FALSE(fs::exists(fs::symlink_status(home() / ".local/share/Trash/files" / (std::string(genuine_name) + suffix)))) << suffix;
    }
    EXPECT_EQ(watch.opened(), std::vector<std::string> {});
}

// An ffmpeg and an ffprobe that never end, and ignore SIGTERM as an ffmpeg held in an open does:
// the thumbnail's run and the export's probe are ended at their bound and answered, and the
// commands after them run.
TEST(ReadingBound, AChildThatNeverEndsHoldsUpNoCommand)
{
    test::TempDir home;
    test::TempDir programs;
    for (auto const* name : { "ffmpeg", "ffprobe" })
        test::write_script(programs.path(), name, "[ \"$1\" = -version ] && exit 0\ntrap '' TERM\nexec sleep 120\n");
    auto const recording = home.path() / "Videos/Vimlo" / genuine_name;
    fs::create_directories(recording.parent_path());
    test::make_video(recording, 1);
    test::InvokeSession invoke(home.path(), { { "PATH", programs.path().string() + ":" + std::getenv("PATH") } });
    auto const answer_of = [&](std::string const& command, json const& args) {
        invoke.send(command, args);
        return invoke.next_answer(std::chrono::seconds(90));
    };

    auto const thumb = answer_of("recording_thumb", { { "path", recording.string() } });
    ASSERT_FALSE(thumb.is_null()) << "recording_thumb never answered";
    EXPECT_EQ(thumb, (json { { "ok", nullptr } }));
    auto const out = recording.parent_path() / "vimlo-20250101-120000-export.mp4";
    auto const exported = answer_of("export_recording", { { "input", recording.string() }, { "options", export_options("mp4") }, { "outPath", out.string() } });
    ASSERT_FALSE(exported.is_null()) << "the export never answered";
    EXPECT_EQ(exported, (json { { "err", "원본이 온전한 녹화 파일이 아닙니다: " + recording.string() } }));
    auto const monitors = answer_of("list_monitors", json::object());
    ASSERT_FALSE(monitors.is_null()) << "no command answers after them";
    EXPECT_TRUE(monitors.contains("ok")) << monitors.dump();
}

} // namespace
} // namespace vimlo
