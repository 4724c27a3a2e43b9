// A take whose recording is placed but one of whose side files is not (an output folder on a
// nearly full disk): the failure is told, the work folder keeps what that side file is made
// of, and a later start puts it in place without making the recording again.

#include "recorder/placed_take.h"

#include "recorder/cursor_journal.h"
#include "recorder/recovery.h"
#include "recorder/work_folder_registry.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <sys/mount.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// A webcam segment that takes room: lossless noise.
void make_large_video(fs::path const& path)
{
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc2=s=320x240:r=30:d=1,noise=alls=100:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "0",
                  "-pix_fmt", "yuv420p", path.string() }),
        0);
}

InputSamples points(int count)
{
    InputSamples samples;
    for (int i = 0; i < count; ++i)
        samples.points.push_back({ i * 0.02, i % 1920, i % 1080 });
    return samples;
}

std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

struct FullCase {
    char const* what;
    bool webcam;            // the take has webcam segments too large for the disk
    int cursor_points;      // of the stop's cursor track; a large one does not fit either
    std::string told;       // what the failure says
    std::vector<std::string> kept; // what the work folder keeps for the later start
};

// Named by what it shows, in the test list too.
void PrintTo(FullCase const& value, std::ostream* out)
{
    *out << value.what;
}

class SideFileOnAFullDisk : public testing::TestWithParam<FullCase> {
protected:
    void SetUp() override
    {
        fs::create_directories(m_work);
        fs::create_directories(m_output);
        if (::mount("tmpfs", m_output.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a small disk here: " << std::strerror(errno);
        m_mounted = true;
    }

    void TearDown() override
    {
        if (m_mounted)
            ::umount2(m_output.c_str(), MNT_DETACH);
    }

    void make_room() { ASSERT_EQ(::mount("tmpfs", m_output.c_str(), "tmpfs", MS_REMOUNT, "size=64m"), 0) << std::strerror(errno); }

    test::TempDir m_root;
    fs::path m_work { m_root.path() / "Videos" / ".vimlo-session-20260101-120000" };
    fs::path m_output { m_root.path() / "small disk" };
    fs::path m_registry { m_root.path() / "sessions" };
    bool m_mounted { false };
};

TEST_P(SideFileOnAFullDisk, IsToldKeptAndFinishedByALaterStartWithoutASecondRecording)
{
    test::make_video(m_work / "seg-000.mp4", 1.0);
    TakePieces pieces { { m_work / "seg-000.mp4" }, {}, {} };
    if (GetParam().webcam) {
        for (char const* name : { "cam-000.mp4", "cam-001.mp4" }) {
            make_large_video(m_work / name);
            pieces.webcam_segments.push_back(m_work / name);
        }
    }
    // The journal as the sampler left it, and the registry's entry of the folder.
    auto journal = CursorJournalWriter::start(m_work, { 320, 240, true });
    ASSERT_TRUE(journal);
    for (auto const& point : points(50).points)
        journal->add_point(point);
    journal->flush();
    ASSERT_TRUE(WorkFolderEntry::create(m_registry, m_work).is_ok());

    auto const placed = place_take(pieces, m_work, m_output / "vimlo-20260101-120000.mp4",
        [](fs::path const&) { return CursorTrack { 320, 240, true, points(GetParam().cursor_points) }; });

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    auto const recording = placed.value().made.path;
    EXPECT_EQ(recording, m_output / "vimlo-20260101-120000.mp4");
    ASSERT_TRUE(placed.value().side_files.is_error());
    EXPECT_EQ(placed.value().side_files.error().text(), GetParam().told);
    EXPECT_GT(test::duration_of(test::probe_media(recording)), 0.5) << "the recording itself is saved";
    EXPECT_EQ(names_in(m_work), GetParam().kept) << "its own media go; what the side files need stays";

    make_room();
    auto const made = recover_abandoned_sessions({ [this] { return m_output; }, m_registry });

    EXPECT_TRUE(made.empty()) << "the recording is not made a second time";
    EXPECT_FALSE(fs::exists(m_work));
    std::vector<std::string> expected { "vimlo-20260101-120000.mp4", "vimlo-20260101-120000.mp4.cursor.json" };
    if (GetParam().webcam)
        expected.push_back("vimlo-20260101-120000.mp4.webcam.mp4");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(m_output), expected);
    if (GetParam().webcam) {
        auto const webcam = test::probe_media(recording.string() + ".webcam.mp4");
        EXPECT_NEAR(test::duration_of(webcam), 2.0, 0.2) << "both webcam segments joined";
    }
    auto const side = nlohmann::json::parse(test::read_bytes(recording.string() + ".cursor.json"), nullptr, false);
    ASSERT_TRUE(side.is_object());
    EXPECT_FALSE(side["points"].empty());
    EXPECT_TRUE(fs::is_empty(m_registry)) << "no entry left for a folder that is done with";
}

INSTANTIATE_TEST_SUITE_P(SideFiles, SideFileOnAFullDisk,
    testing::Values(
        FullCase { "webcam", true, 50,
            "녹화는 저장했지만 웹캠 영상을 저장하지 못했습니다: No space left on device (os error 28) (다음에 Vimlo를 열 때 다시 시도합니다)",
            { "cam-000.mp4", "cam-001.mp4", "cursor.jsonl", "placed.txt", "recording.mp4.webcam.mp4" } },
        FullCase { "cursor", false, 100000,
            "녹화는 저장했지만 커서 기록을 저장하지 못했습니다: No space left on device (os error 28) (다음에 Vimlo를 열 때 다시 시도합니다)",
            { "cursor.jsonl", "placed.txt" } }),
    [](auto const& info) { return std::string(info.param.what); });

// A folder whose recording was placed names it; a start that finds the recording gone (deleted
// by its owner) has nothing left to make it for, and one that cannot reach its folder waits.
TEST(LeftSideFiles, OfARecordingThatIsGoneGoWithTheirFolderAndWaitForOneOutOfReach)
{
    test::TempDir root;
    auto const work = root.path() / ".vimlo-session-20260101-120000";
    fs::create_directories(work);
    test::make_video(work / "cam-000.mp4", 1.0);

    ASSERT_TRUE(remember_placed_recording(work, root.path() / "unmounted" / "vimlo-20260101-120000.mp4").is_ok());
    EXPECT_EQ(placed_recording_of(work), root.path() / "unmounted" / "vimlo-20260101-120000.mp4");
    EXPECT_TRUE(finish_left_side_files(work, *placed_recording_of(work)).is_error());
    EXPECT_TRUE(fs::exists(work / "cam-000.mp4"));

    EXPECT_TRUE(finish_left_side_files(work, root.path() / "vimlo-20260101-120000.mp4").is_ok());
    EXPECT_FALSE(fs::exists(work));
}

} // namespace
} // namespace vimlo
