// What a start does with a take whose placing an earlier stop or start began: one whose
// recording was named gets its side files and never a second recording; one cut short before is
// taken back, only as far as the record says the files are its own, and made again.

#include "recorder/take_placing.h"

#include "ffmpeg/assemble.h"
#include "library/recordings_list.h"
#include "recorder/cursor_journal.h"
#include "recorder/placing_record.h"
#include "recorder/recovery.h"
#include "recorder/work_folder_registry.h"
#include "support/child_process.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/opened_folder.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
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

    auto const placed = place_stopped_take(pieces, m_work, m_output / "vimlo-20260101-120000.mp4",
        CursorTrack { 320, 240, true, points(GetParam().cursor_points) });

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    auto const recording = placed.value().path;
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
            { "cam-000.mp4", "cam-001.mp4", "placing", "recording.mp4.webcam.mp4" } },
        FullCase { "cursor", false, 100000,
            "녹화는 저장했지만 커서 기록을 저장하지 못했습니다: No space left on device (os error 28) (다음에 Vimlo를 열 때 다시 시도합니다)",
            { "cursor.json", "cursor.jsonl", "placing" } }),
    [](auto const& info) { return std::string(info.param.what); });

fs::path make_take_folder(fs::path const& work, bool made_there = false)
{
    fs::create_directories(work);
    test::make_video(work / "seg-000.mp4", 1.0, 160, 120);
    test::make_video(work / "cam-000.mp4", 1.0, 96, 96);
    if (made_there)
        test::make_video(recording_made_in(work), 1.0, 160, 120);
    return work;
}

platform::FileIdentity identity_of(fs::path const& file)
{
    auto const identity = platform::regular_file_identity(file);
    EXPECT_TRUE(identity.is_ok() && identity.value()) << file;
    return identity.is_ok() && identity.value() ? *identity.value() : platform::FileIdentity {};
}

std::vector<fs::path> recover_in(fs::path const& output, fs::path const& registry)
{
    return recover_abandoned_sessions({ [output] { return output; }, registry });
}

// A folder whose record says its recording was named: a start that finds the recording gone
// (deleted by its owner) has nothing left to make side files for, and one that cannot reach its
// folder waits.
TEST(NamedTake, OfARecordingThatIsGoneGoesWithItsFolderAndOneOutOfReachWaits)
{
    test::TempDir root;
    auto const work = root.path() / ".vimlo-session-20260101-120000";
    fs::create_directories(work);
    test::make_video(work / "cam-000.mp4", 1.0);

    PlacingRecord record { PlacingStep::Named, root.path() / "unmounted" / "vimlo-20260101-120000.mp4", {}, { { "", { 2, 3 } } },
        { ".webcam.mp4" } };
    ASSERT_TRUE(write_placing_record(test::opened_folder(work), record).on_disk.is_ok());
    auto const nothing = [] { return TakePieces {}; };
    auto const wanted = [&] { return root.path() / "vimlo-20260101-120000.mp4"; };
    EXPECT_EQ(place_abandoned_take(test::opened_work_folder(work), root.path() / "unmounted", wanted, nothing).outcome,
        AbandonedTake::Outcome::Kept);
    EXPECT_TRUE(fs::exists(work / "cam-000.mp4"));

    record.recording = root.path() / "vimlo-20260101-120000.mp4";
    ASSERT_TRUE(write_placing_record(test::opened_folder(work), record).on_disk.is_ok());
    EXPECT_EQ(place_abandoned_take(test::opened_work_folder(work), root.path(), wanted, nothing).outcome, AbandonedTake::Outcome::Finished);
    EXPECT_FALSE(fs::exists(work));
    EXPECT_FALSE(fs::exists(root.path() / "vimlo-20260101-120000.mp4.webcam.mp4"));
}

// A record that cannot be read is never guessed at: the folder stays whole for a later start.
TEST(PlacingRecordUnreadable, KeepsTheFolderWhole)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = make_take_folder(output / ".vimlo-session-20260101-120000");
    std::ofstream(work / "placing") << "vimlo take placing 1\nstep chosen\n";

    EXPECT_TRUE(recover_in(output, root.path() / "sessions").empty());
    EXPECT_TRUE(fs::exists(work / "seg-000.mp4"));
    EXPECT_EQ(names_in(output), std::vector<std::string> { ".vimlo-session-20260101-120000" });
}

// Where a placing that its record says made its take was cut short, and what the owner did
// before the next start.
enum class CutAt {
    Made,            // recorded as made; nothing named
    Chosen,          // the name chosen; nothing named yet
    WebcamNamed,     // its webcam side file named, the recording still waiting
    AllNamed,        // every file named; the record still says chosen
};

enum class Owner {
    LeftItAlone,
    TookTheName,     // another program's recording and webcam side file took the name first
    DeletedIt,       // the recording and its side files deleted, as a file manager does
    RenamedIt,       // the recording and its side files renamed
};

struct CutShortCase {
    char const* what;
    CutAt cut;
    Owner owner;
    std::vector<std::string> listed;
    bool placed_now; // the start names the recording, and tells so
};

void PrintTo(CutShortCase const& value, std::ostream* out)
{
    *out << value.what;
}

class CutShortPlacing : public testing::TestWithParam<CutShortCase> { };

// A placing killed once its record said the take was made: the next start finds each file where
// it is and carries the placing on, with the made files themselves, and never makes the take
// again (its sources here are empty, as a power cut leaves what was never flushed). A recording
// that had its name and is gone was removed or renamed by its owner, and stays as they left it.
TEST_P(CutShortPlacing, GoesOnWithTheMadeFilesWhereverTheyAreAndNeverMakesTheTakeAgain)
{
    auto const& param = GetParam();
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = make_take_folder(output / ".vimlo-session-20260101-120000", true);
    auto const name = output / "vimlo-20260101-120000.mp4";
    ASSERT_TRUE(make_webcam_side_file({ work / "cam-000.mp4" }, recording_made_in(work)).is_ok());
    auto const made = recording_made_in(work);
    auto const made_webcam = fs::path(made.string() + ".webcam.mp4");
    auto const ours = identity_of(made);
    auto const our_webcam = test::read_bytes(made_webcam);
    PlacingRecord record { param.cut == CutAt::Made ? PlacingStep::Made : PlacingStep::Chosen, name, {},
        { { ".webcam.mp4", identity_of(made_webcam) }, { "", ours } }, {} };
    ASSERT_TRUE(write_placing_record(test::opened_folder(work), record).on_disk.is_ok());
    for (auto const* source : { "seg-000.mp4", "cam-000.mp4" })
        fs::resize_file(work / source, 0);
    if (param.cut == CutAt::WebcamNamed || param.cut == CutAt::AllNamed)
        fs::rename(made_webcam, name.string() + ".webcam.mp4");
    if (param.cut == CutAt::AllNamed)
        fs::rename(made, name);
    if (param.owner == Owner::TookTheName) {
        test::make_video(output / "theirs.mp4", 2.0);
        fs::rename(output / "theirs.mp4", name);
        std::ofstream(name.string() + ".webcam.mp4") << "their camera";
    }
    for (auto const* suffix : { "", ".webcam.mp4" }) {
        auto const named = fs::path(name.string() + suffix);
        if (param.owner == Owner::DeletedIt)
            fs::remove(named);
        if (param.owner == Owner::RenamedIt)
            fs::rename(named, output / (std::string("vimlo-lecture 1.mp4") + suffix));
    }
    auto const theirs = param.owner == Owner::TookTheName ? test::read_bytes(name) : std::string();

    auto const placed = recover_in(output, root.path() / "sessions");

    std::vector<std::string> listed;
    for (auto const& file : list_recordings_in(output))
        listed.push_back(file.name);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, param.listed);
    EXPECT_EQ(placed.size(), param.placed_now ? 1u : 0u);
    EXPECT_TRUE(test::session_folders(output).empty()) << "the folder is done with";
    if (param.owner == Owner::TookTheName) {
        EXPECT_EQ(test::read_bytes(name), theirs) << "their recording is left as it was";
        EXPECT_EQ(test::read_bytes(name.string() + ".webcam.mp4"), "their camera");
    }
    for (auto const& recording : listed) {
        if (param.owner == Owner::TookTheName && output / recording == name)
            continue;
        EXPECT_EQ(identity_of(output / recording), ours) << "the made recording itself, not one made again";
        EXPECT_EQ(test::read_bytes(output / (recording + ".webcam.mp4")), our_webcam);
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, CutShortPlacing,
    testing::Values(
        CutShortCase { "made, nothing named", CutAt::Made, Owner::LeftItAlone, { "vimlo-20260101-120000.mp4" }, true },
        CutShortCase { "chosen, nothing named", CutAt::Chosen, Owner::LeftItAlone, { "vimlo-20260101-120000.mp4" }, true },
        CutShortCase { "its webcam side file named", CutAt::WebcamNamed, Owner::LeftItAlone, { "vimlo-20260101-120000.mp4" }, true },
        CutShortCase { "every file named before the record said so", CutAt::AllNamed, Owner::LeftItAlone,
            { "vimlo-20260101-120000.mp4" }, false },
        CutShortCase { "another program took the name meanwhile", CutAt::Chosen, Owner::TookTheName,
            { "vimlo-20260101-120000-2.mp4", "vimlo-20260101-120000.mp4" }, true },
        CutShortCase { "named, then deleted by its owner", CutAt::AllNamed, Owner::DeletedIt, {}, false },
        CutShortCase { "named, then renamed by its owner", CutAt::AllNamed, Owner::RenamedIt, { "vimlo-lecture 1.mp4" }, false }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// What older builds left: a marker that says only which name was chosen. While the recording
// they made is still in the work folder the take is made again and nothing beside that name is
// touched; once it has left, the take was placed and only its side files are made.
TEST(OlderMarker, WithTheRecordingStillMadeIsMadeAgainAndOtherwiseOnlyFinished)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const name = output / "vimlo-20260101-120000.mp4";
    {
        auto const work = make_take_folder(output / ".vimlo-session-20260101-120000", true);
        std::ofstream(work / "placed.txt") << name.native();
        std::ofstream(name.string() + ".cursor.json") << "left by a kill, or by another recording";

        auto const made = recover_in(output, root.path() / "sessions");

        ASSERT_EQ(made, std::vector<fs::path> { output / "vimlo-20260101-120000-2.mp4" });
        EXPECT_EQ(test::read_bytes(name.string() + ".cursor.json"), "left by a kill, or by another recording");
        EXPECT_TRUE(fs::exists(made.front().string() + ".webcam.mp4"));
        fs::remove(name.string() + ".cursor.json");
        fs::remove(made.front());
        fs::remove(made.front().string() + ".webcam.mp4");
    }
    auto const work = make_take_folder(output / ".vimlo-session-20260101-120000");
    test::make_video(name, 1.0, 160, 120);
    std::ofstream(work / "placed.txt") << name.native();

    EXPECT_TRUE(recover_in(output, root.path() / "sessions").empty()) << "no second recording";
    EXPECT_EQ(names_in(output), (std::vector<std::string> { "vimlo-20260101-120000.mp4", "vimlo-20260101-120000.mp4.webcam.mp4" }));
}

} // namespace
} // namespace vimlo
