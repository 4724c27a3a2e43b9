// An export, and the editor's cursor_data, of a recording whose files someone else put or
// changed in a shared output folder, through the real back end (vimlo-invoke) in a home of the
// test's own: an export answers ok only for a whole video, of the recording's own files, and no
// side file is read without a bound.

#include "support/invoke_session.h"
#include "support/media.h"
#include "support/open_watch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char const* recording_name = "vimlo-20250101-120000.mp4";
// The back end's address space in these tests: many times what it needs (some 100 MB with an
// export's probe running), far less than a side file read without a bound takes.
constexpr rlim_t memory_cap_bytes = rlim_t { 1 } << 30;

void write_file(fs::path const& path, std::string const& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

json plain_options(std::string const& format = "mp4")
{
    return { { "format", format }, { "fps", 15 }, { "scale", 1 }, { "quality", 90 } };
}

class PlantedSource : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(output()); }

    fs::path home() const { return m_home.path(); }
    fs::path output() const { return home() / "Videos/Vimlo"; }
    fs::path recording() const { return output() / recording_name; }
    fs::path exported() const { return output() / "vimlo-20250101-120000-export.mp4"; }

    test::InvokeSession& invoke()
    {
        if (!m_invoke) {
            m_invoke = std::make_unique<test::InvokeSession>(home());
            rlimit const cap { memory_cap_bytes, memory_cap_bytes };
            EXPECT_EQ(::prlimit(m_invoke->pid(), RLIMIT_AS, &cap, nullptr), 0);
        }
        return *m_invoke;
    }

    json export_to(fs::path const& input, json const& options, fs::path const& out)
    {
        return invoke().call("export_recording", { { "input", input.string() }, { "options", options }, { "outPath", out.string() } });
    }

    test::TempDir m_home;
    std::unique_ptr<test::InvokeSession> m_invoke;
};

// A file of the recording's name that holds no video is not a recording that could be copied:
// the export answers the error, not the fallback facts of one.
TEST_F(PlantedSource, AFileThatHoldsNoVideoIsNotExported)
{
    auto const planted = output() / "vimlo-20990101-000005.mp4";
    write_file(planted, "This is not a video, whatever its name says.\n");
    std::string const refused = "원본이 온전한 녹화 파일이 아닙니다: " + planted.string();

    EXPECT_EQ(export_to(planted, plain_options(), exported()), (json { { "err", refused } }));
    auto trimmed = plain_options();
    trimmed["trimStart"] = 0.5;
    EXPECT_EQ(export_to(planted, trimmed, exported()), (json { { "err", refused } }));
    EXPECT_EQ(export_to(planted, plain_options("gif"), output() / "clip.gif"), (json { { "err", refused } }));

    EXPECT_FALSE(fs::exists(exported()));
    EXPECT_FALSE(fs::exists(output() / "clip.gif"));
    EXPECT_EQ(invoke().call("recording_thumb", { { "path", planted.string() } }), (json { { "ok", nullptr } }));
}

// The bubble is drawn from the recording's own webcam side file only: one that is a link to
// another video of the user's is none, that video is never opened, and the export is made
// without the bubble.
TEST_F(PlantedSource, AWebcamSideFileThatIsALinkIsNone)
{
    test::make_video(recording(), 1);
    fs::create_directories(home() / "Private");
    test::make_video(home() / "Private/family.mp4", 1, 160, 120);
    fs::permissions(home() / "Private", fs::perms::owner_all);
    auto const side = recording().string() + ".webcam.mp4";
    fs::create_symlink(home() / "Private/family.mp4", side);
    test::OpenWatch watch({ home() / "Private/family.mp4" });
    auto options = plain_options();
    options["webcam"] = true;

    auto const answer = export_to(recording(), options, exported());

    ASSERT_TRUE(answer.contains("ok")) << answer;
    EXPECT_EQ(test::read_bytes(exported()), test::read_bytes(recording())) << "the plain copy, no bubble";
    EXPECT_EQ(watch.opened(), std::vector<std::string> {});
}

struct SideFileCase {
    char const* name;
    // Puts the side file at `at` for the home `home`; answers the file it leads to, when one of
    // the home's.
    fs::path (*plant)(fs::path const& home, fs::path const& at);
};

void PrintTo(SideFileCase const& value, std::ostream* out) { *out << value.name; }

class CursorSideFile : public PlantedSource, public testing::WithParamInterface<SideFileCase> { };

// A cursor side file that never ends, that is too long for any track, or that is a link to a
// file of the user's is treated as none: the editor gets null, and the export is the plain
// copy it is without one. Neither reads it, under a cap on the back end's memory.
TEST_P(CursorSideFile, ThatIsNoTrackIsNone)
{
    test::make_video(recording(), 1);
    auto const led_to = GetParam().plant(home(), recording().string() + ".cursor.json");
    std::optional<test::OpenWatch> watch;
    if (!led_to.empty())
        watch.emplace(std::vector<fs::path> { led_to });

    EXPECT_EQ(invoke().call("cursor_data", { { "path", recording().string() } }), (json { { "ok", nullptr } }));
    auto const answer = export_to(recording(), plain_options(), exported());

    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(test::read_bytes(exported()), test::read_bytes(recording())) << "a plain copy, with no cursor drawn";
    if (watch)
        EXPECT_EQ(watch->opened(), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Kinds, CursorSideFile,
    testing::Values(
        SideFileCase { "link_to_a_device",
            [](fs::path const&, fs::path const& at) {
                fs::create_symlink("/dev/zero", at);
                return fs::path();
            } },
        SideFileCase { "sparse_file_of_two_gigabytes",
            [](fs::path const&, fs::path const& at) {
                int const fd = ::open(at.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                EXPECT_GE(fd, 0);
                EXPECT_EQ(::ftruncate(fd, off_t { 2 } << 30), 0);
                ::close(fd);
                return fs::path();
            } },
        SideFileCase { "link_to_a_file_of_the_users",
            [](fs::path const& home, fs::path const& at) {
                fs::create_directories(home / "Documents");
                write_file(home / "Documents/notes.json", R"({"nocursor":true,"points":[{"t":0.1,"x":1,"y":1}],"w":320,"h":240})");
                fs::create_symlink(home / "Documents/notes.json", at);
                return home / "Documents/notes.json";
            } }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
