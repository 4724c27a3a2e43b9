#include "library/library_commands.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

void write_file(fs::path const& path, std::string const& content = "data")
{
    std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

// A folder inside the test's home, so that its files go to the home trash.
class LibraryFolder : public testing::Test {
protected:
    void SetUp() override
    {
        m_folder = test::test_home() / "Videos" / testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        fs::remove_all(m_folder);
        fs::remove_all(trash());
    }

    fs::path const& folder() const { return m_folder; }
    static fs::path trash() { return test::test_home() / ".local/share/Trash"; }

private:
    fs::path m_folder;
};

using DeleteRecording = LibraryFolder;

TEST_F(DeleteRecording, MovesTheRecordingAndItsSideFilesToTheTrash)
{
    auto const recording = folder() / "vimlo-20250101-120000.mp4";
    write_file(recording, "video");
    for (auto const* suffix : { ".thumb.jpg", ".cursor.json", ".webcam.mp4" })
        write_file(recording.string() + suffix, suffix);

    ASSERT_TRUE(delete_recording(recording.string()).is_ok());

    for (auto const* suffix : { "", ".thumb.jpg", ".cursor.json", ".webcam.mp4" }) {
        std::string const name = recording.filename().string() + suffix;
        EXPECT_FALSE(fs::exists(folder() / name)) << name;
        EXPECT_TRUE(fs::exists(trash() / "files" / name)) << name;
        auto const info = read_file(trash() / "info" / (name + ".trashinfo"));
        EXPECT_NE(info.find("Path=" + (folder() / name).string()), std::string::npos) << info;
    }
    EXPECT_EQ(read_file(trash() / "files" / recording.filename()), "video");
}

TEST_F(DeleteRecording, OfAMissingRecordingStillTrashesItsSideFiles)
{
    auto const recording = folder() / "vimlo-gone.mp4";
    write_file(recording.string() + ".cursor.json");

    ASSERT_TRUE(delete_recording(recording.string()).is_ok());

    EXPECT_FALSE(fs::exists(recording.string() + ".cursor.json"));
    EXPECT_TRUE(fs::exists(trash() / "files" / "vimlo-gone.mp4.cursor.json"));
}

TEST_F(DeleteRecording, ThatTheTrashRefusesKeepsEveryFileAndSaysWhy)
{
    // The trash does not take files from system mounts such as /dev/shm.
    fs::path const recording = "/dev/shm/vimlo-test-refused.mp4";
    write_file(recording);
    write_file(recording.string() + ".thumb.jpg");

    auto const result = delete_recording(recording.string());

    ASSERT_TRUE(result.is_error());
    EXPECT_TRUE(result.error().text().starts_with("삭제 실패: ")) << result.error().text();
    EXPECT_GT(result.error().text().size(), std::string("삭제 실패: ").size());
    EXPECT_TRUE(fs::exists(recording));
    EXPECT_TRUE(fs::exists(recording.string() + ".thumb.jpg"));
    fs::remove(recording);
    fs::remove(recording.string() + ".thumb.jpg");
}

struct CursorCase {
    char const* what;
    std::optional<std::string> side_file;
    nlohmann::json answer;
};

class CursorData : public testing::TestWithParam<CursorCase> { };

TEST_P(CursorData, AnswersTheSideFileAsItIsOrNull)
{
    test::TempDir folder;
    auto const recording = (folder.path() / "vimlo-a.mp4").string();
    if (GetParam().side_file)
        write_file(recording + ".cursor.json", *GetParam().side_file);

    auto const answer = cursor_data(recording);
    ASSERT_TRUE(answer.is_ok());
    EXPECT_EQ(answer.value(), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(SideFiles, CursorData,
    testing::Values(
        CursorCase { "missing", std::nullopt, nullptr },
        CursorCase { "not_json", "{\"w\":", nullptr },
        CursorCase { "not_utf8", "[\"\xff\"]", nullptr },
        CursorCase { "an_array", "[1,2]", nlohmann::json::array({ 1, 2 }) },
        CursorCase { "cursor_data",
            R"({"clicks":[],"h":1080,"keys":[{"label":"Ctrl+C","t":1.0}],"nocursor":false,"points":[{"t":0.5,"x":-3,"y":4}],"w":1920})",
            nlohmann::json::parse(
                R"({"clicks":[],"h":1080,"keys":[{"label":"Ctrl+C","t":1.0}],"nocursor":false,"points":[{"t":0.5,"x":-3,"y":4}],"w":1920})") }),
    [](auto const& info) { return std::string(info.param.what); });

} // namespace
} // namespace vimlo

namespace vimlo {
namespace {

class RecordingThumb : public ::testing::Test {
protected:
    test::TempDir m_folder;
    fs::path recording() const { return m_folder.path() / "vimlo-20250101-120000.mp4"; }
    std::string thumb() const { return recording().string() + ".thumb.jpg"; }
};

TEST_F(RecordingThumb, IsMadeOnceFromTheFirstFrameAndReused)
{
    test::make_video(recording(), 1, 640, 360);

    EXPECT_EQ(recording_thumb(recording().string()).value(), thumb());
    auto const probed = test::probe_media(thumb());
    ASSERT_EQ(test::codecs_of(probed, "video"), std::vector<std::string> { "mjpeg" });
    EXPECT_EQ(probed["streams"][0]["width"], 480);
    EXPECT_EQ(probed["streams"][0]["height"], 270);

    // Marked with an old time, the thumbnail shows whether a second call makes it again.
    auto const marked = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(thumb(), marked);
    EXPECT_EQ(recording_thumb(recording().string()).value(), thumb());
    EXPECT_EQ(fs::last_write_time(thumb()), marked);
}

TEST_F(RecordingThumb, ThatIsEmptyIsMadeAgain)
{
    test::make_video(recording(), 1);
    write_file(thumb(), "");

    EXPECT_EQ(recording_thumb(recording().string()).value(), thumb());
    EXPECT_GT(fs::file_size(thumb()), 0u);
}

TEST_F(RecordingThumb, IsNullForAMissingOrBrokenRecording)
{
    EXPECT_EQ(recording_thumb(recording().string()).value(), nullptr);
    EXPECT_FALSE(fs::exists(thumb()));

    write_file(recording(), "not a video");
    EXPECT_EQ(recording_thumb(recording().string()).value(), nullptr);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1) << "nothing but the recording";
}

// A thumbnail 480 pixels wide, and nothing else, beside the recording. It is read from a
// copy of a plain name: ffprobe, too, would take a "%d" in its folder's name for a pattern.
void expect_thumbnail_alone(fs::path const& folder, std::string const& thumb)
{
    EXPECT_FALSE(fs::is_symlink(thumb));
    test::TempDir plain;
    fs::copy_file(thumb, plain.path() / "thumb.jpg");
    auto const probed = test::probe_media(plain.path() / "thumb.jpg");
    ASSERT_EQ(test::codecs_of(probed, "video"), std::vector<std::string> { "mjpeg" });
    EXPECT_EQ(probed["streams"][0]["width"], 480);
    for (auto const& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".partial"), std::string::npos) << entry.path();
}

// A link in the thumbnail's place is replaced by the thumbnail; the file it names is not written.
TEST_F(RecordingThumb, ReplacesALinkAndLeavesItsTargetAlone)
{
    test::make_video(recording(), 1);
    auto const elsewhere = m_folder.path() / "elsewhere.txt";
    write_file(elsewhere, "someone else's file");
    for (auto const& target : { elsewhere, m_folder.path() / "gone.jpg" }) {
        fs::remove(thumb());
        fs::create_symlink(target, thumb());
        EXPECT_EQ(recording_thumb(recording().string()).value(), thumb());
        expect_thumbnail_alone(m_folder.path(), thumb());
    }
    EXPECT_EQ(read_file(elsewhere), "someone else's file");
    EXPECT_FALSE(fs::exists(m_folder.path() / "gone.jpg"));
}

TEST_F(RecordingThumb, APipeOrAFolderInItsPlaceIsAnErrorAtOnce)
{
    test::make_video(recording(), 1);
    ASSERT_EQ(::mkfifo(thumb().c_str(), 0644), 0);
    auto const other = m_folder.path() / "vimlo-20250101-130000.mp4";
    test::make_video(other, 1);
    auto const other_thumb = other.string() + ".thumb.jpg";
    fs::create_directory(other_thumb);

    // The answers come at once, and the next command is not held behind them.
    auto answers = std::async(std::launch::async, [&] {
        return std::array { recording_thumb(recording().string()), recording_thumb(other.string()) };
    });
    if (answers.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        int const writer = ::open(thumb().c_str(), O_RDWR | O_NONBLOCK); // lets a waiting reader or writer through
        ::close(writer);
        FAIL() << "the thumbnail waited on the pipe";
    }
    auto const [piped, folder] = answers.get();
    ASSERT_TRUE(piped.is_error());
    EXPECT_EQ(piped.error().text(), "썸네일 자리에 일반 파일이 아닌 것이 있습니다: " + thumb());
    ASSERT_TRUE(folder.is_error());
    EXPECT_EQ(folder.error().text(), "썸네일 자리에 일반 파일이 아닌 것이 있습니다: " + other_thumb);
    EXPECT_TRUE(fs::is_directory(other_thumb));

    fs::remove(other_thumb);
    EXPECT_EQ(recording_thumb(other.string()).value(), other_thumb);
}

TEST_F(RecordingThumb, IsMadeInAFolderNamedLikeAPattern)
{
    auto const folder = m_folder.path() / "pct%dname %% 100%03d *?{a,b} \"q\" 'a'\nline";
    fs::create_directory(folder);
    auto const recording = folder / "vimlo-20250101-120000.mp4";
    test::make_video(recording, 1, 640, 360);
    EXPECT_EQ(recording_thumb(recording.string()).value(), recording.string() + ".thumb.jpg");
    expect_thumbnail_alone(folder, recording.string() + ".thumb.jpg");
}

} // namespace
} // namespace vimlo
