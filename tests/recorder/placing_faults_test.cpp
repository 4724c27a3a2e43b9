// The placing of a take meeting what a real machine does to it: a kill while its work folder
// goes and the user deleting the recording before the next start; another program stopping in
// the same second while this one copies across disks; the exit's deadline passing in a copy; a
// full disk as another program takes the chosen name; a flush that fails; the hidden files that
// kills leave. Each placing runs in a process of its own under strace, which kills it, holds it
// or fails one of its calls where the case needs it.

#include "recorder/take_placing.h"

#include "ffmpeg/quiet_run.h"
#include "library/recordings_list.h"
#include "platform/file_io.h"
#include "recorder/placing_record.h"
#include "recorder/recovery.h"
#include "recorder/session_folder.h"
#include "recorder/work_folder_registry.h"
#include "support/child_process.h"
#include "support/first_entry_watch.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/power_cut.h"
#include "support/loop_disk.h"
#include "support/small_disk.h"
#include "support/take_fixture.h"
#include "support/temp_dir.h"
#include "support/opened_folder.h"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <ostream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char const* inner_variable = "VIMLO_TEST_PLACING_FAULT";

// What the inner run places: "{work}\n{wanted}\n{answer file}\n{cursor: 0 or 1}".
struct Inner {
    fs::path work;
    fs::path wanted;
    fs::path answer;
    bool cursor { true };
};

// The stop's placing of `inner` in a process of its own under strace with `options`; answers
// what it answered ("ok" or its error), or nothing when it was killed.
std::string stop_under_strace(Inner const& inner, std::vector<std::string> const& options)
{
    std::vector<std::string> command { "env",
        std::string(inner_variable) + "=" + inner.work.string() + "\n" + inner.wanted.string() + "\n" + inner.answer.string() + "\n"
            + (inner.cursor ? "1" : "0"),
        "strace", "-qq" };
    if (std::ranges::find(options, "-o") == options.end())
        command.insert(command.end(), { "-o", "/dev/null" });
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), { test::this_test_program().string(), "--gtest_filter=PlacingFaultInside.Stop" });
    (void)test::run_program(command);
    std::error_code error;
    if (!fs::exists(inner.answer, error))
        return {};
    auto answer = test::read_bytes(inner.answer);
    fs::remove(inner.answer, error);
    return answer;
}

std::vector<fs::path> listed_in(fs::path const& folder)
{
    std::vector<fs::path> paths;
    for (auto const& file : list_recordings_in(folder))
        paths.emplace_back(file.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::vector<fs::path> recover_in(fs::path const& output, fs::path const& registry)
{
    return recover_abandoned_sessions({ [output] { return output; }, registry });
}

bool wait_for(std::function<bool()> const& condition, std::chrono::seconds patience = 60s)
{
    auto const until = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

void expect_playable_take(fs::path const& recording, bool sound)
{
    auto const probe = test::probe_media(recording);
    EXPECT_GE(test::duration_of(probe), 1.4) << recording;
    if (sound) {
        EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" }) << recording;
    }
}

// --- a kill while the work folder goes, then the recording deleted ------------------------------

// The stop killed as it removes its second screen segment: the recording is saved and named, the
// folder half removed. Its owner then deletes the recording and its side files while the program
// is closed, as a file manager does; the next start must not bring any of it back.
TEST(DeletedAfterAKillWhileItsFolderGoes, StaysDeletedAtTheNextStart)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = output / ".vimlo-session-20260101-120000";
    auto const wanted = output / "vimlo-20260101-120005.mp4";
    test::copy_take_fixture(work);

    // Which removal that is, from a run that is not killed.
    std::size_t second_segment = 0;
    {
        test::TempDir traced;
        auto const traced_work = traced.path() / "Vimlo" / ".vimlo-session-20260101-120000";
        test::copy_take_fixture(traced_work);
        auto const log = traced.path() / "log";
        ASSERT_EQ(stop_under_strace({ traced_work, traced.path() / "Vimlo" / "vimlo-20260101-120005.mp4", traced.path() / "answer" },
                      { "-o", log.string(), "-e", "trace=unlinkat" }),
            "ok");
        std::ifstream lines(log);
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with("unlinkat("))
                continue;
            ++count;
            if (line.find("\"seg-001.mp4\"") != std::string::npos)
                second_segment = count;
        }
        ASSERT_GT(second_segment, 0u);
    }

    EXPECT_EQ(stop_under_strace({ work, wanted, root.path() / "answer" },
                  { "-e", "trace=unlinkat", "-e", "inject=unlinkat:signal=KILL:when=" + std::to_string(second_segment) }),
        "");
    ASSERT_TRUE(fs::exists(wanted)) << "the recording was named before its folder began to go";
    ASSERT_TRUE(fs::exists(work / "seg-000.mp4") || fs::exists(work / "seg-001.mp4")) << "a segment is left";
    for (auto const& name : test::names_in(output)) {
        if (name.starts_with("vimlo-"))
            fs::remove(output / name);
    }

    EXPECT_TRUE(recover_in(output, root.path() / "sessions").empty());
    EXPECT_EQ(test::names_in(output), std::set<std::string> {}) << "nothing comes back, and the folder is gone";
}

// --- another program stopping in the same second, across disks ---------------------------------

// Take A is killed right after its record names the name it chose, before any file of it has
// that name. Take B of another program, stopping in the same second into the same folder from a
// work folder on another disk, has put its webcam side file under that name and is still on its
// way to naming its recording there, when a start recovers A: A's take back must leave B's side
// file alone, and both takes end with their own webcam side files.
TEST(UndoOfACutShortPlacing, LeavesTheSideFileAnotherProgramPutUnderTheName)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    test::SmallDisk const disk(root.path() / "other disk", 64);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
    auto const& other_disk = disk.folder();

    auto const work_a = output / ".vimlo-session-20260101-120000";
    auto const work_b = other_disk / ".vimlo-session-20260101-120001";
    test::copy_take_fixture(work_a, { .sound = false });
    test::copy_take_fixture(work_b, { .sound = false });
    // Each take's webcam as its own: B's pictures are flipped.
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-i", (work_a / "cam-000.mp4").string(), "-vf", "vflip",
                  "-c:v", "libx264", (work_b / "cam-000.mp4").string() }),
        0);
    fs::remove(work_a / "cam-001.mp4");
    fs::remove(work_b / "cam-001.mp4");
    auto const camera_a = test::read_bytes(work_a / "cam-000.mp4");
    auto const camera_b = test::read_bytes(work_b / "cam-000.mp4");
    auto const name = output / "vimlo-20260101-120000.mp4";
    // B's session found its work folder again through the registry, as every session does.
    auto const registry = root.path() / "sessions";
    ASSERT_TRUE(WorkFolderEntry::create(registry, work_b).is_ok());

    // A: killed at its first naming, after its record reached the disk.
    EXPECT_EQ(stop_under_strace({ work_a, name, root.path() / "answer a", false },
                  { "-e", "trace=renameat2", "-e", "inject=renameat2:signal=KILL:when=1" }),
        "");
    ASSERT_EQ(test::names_in(output), std::set<std::string> { work_a.filename() }) << "nothing of A has a name";

    // B: held for a while as it names its recording, its webcam side file named already.
    std::string answer_b;
    std::thread stop_b([&] {
        answer_b = stop_under_strace({ work_b, name, root.path() / "answer b", false },
            { "-e", "trace=renameat2", "-e", "inject=renameat2:delay_enter=8000000:when=2" });
    });
    bool const webcam_named = wait_for([&] { return fs::exists(name.string() + ".webcam.mp4"); });
    std::vector<fs::path> recovered;
    if (webcam_named)
        recovered = recover_in(output, registry);
    stop_b.join();

    ASSERT_TRUE(webcam_named);
    EXPECT_EQ(answer_b, "ok");
    auto const a = output / "vimlo-20260101-120000-2.mp4";
    EXPECT_EQ(recovered, std::vector<fs::path> { a }) << "A is made again under a name of its own";
    EXPECT_EQ(listed_in(output), (std::vector<fs::path> { a, name }));
    EXPECT_EQ(test::read_bytes(name.string() + ".webcam.mp4"), camera_b) << "B keeps its own webcam side file";
    EXPECT_EQ(test::read_bytes(a.string() + ".webcam.mp4"), camera_a);
    expect_playable_take(name, false);
    expect_playable_take(a, false);
}

// --- the exit's deadline in a copy across disks --------------------------------------------------

// The program exits while a stop copies its take into an output folder on another disk: the
// deadline passes once the first copy has begun. The placing leaves nothing in the output folder
// (no webcam side file without its recording, no hidden copy) and the work folder whole, and a
// later start places the take once with its side files.
TEST(DeadlineInACopyAcrossDisks, LeavesNothingInTheOutputFolderAndTheTakeForALaterStart)
{
    test::TempDir root;
    test::SmallDisk const disk(root.path() / "other disk", 128);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
    auto const& output = disk.folder();
    auto const work = root.path() / "Videos" / ".vimlo-session-20260101-120000";
    test::copy_take_fixture(work, { .sound = false });
    // One webcam segment, large enough that its copy takes a while; it is copied as it is.
    fs::remove(work / "cam-001.mp4");
    {
        std::mt19937_64 noise(7);
        std::ofstream camera(work / "cam-000.mp4", std::ios::binary | std::ios::trunc);
        for (int i = 0; i < (48 << 20) / 8; ++i) {
            auto const value = noise();
            camera.write(reinterpret_cast<char const*>(&value), sizeof value);
        }
    }
    auto const before = test::names_in(work);
    auto const registry = root.path() / "sessions";
    ASSERT_TRUE(WorkFolderEntry::create(registry, work).is_ok());

    ChildRunCutoff cutoff;
    Result<PlacedTake> placed = AppError::message("not run");
    {
        test::FirstEntryWatch const watch(output, ".vimlo-placing-", [&] { cutoff.cut_at(std::chrono::steady_clock::now()); });
        ChildRunCutoffScope const scope(cutoff);
        placed = place_stopped_take({ { work / "seg-000.mp4", work / "seg-001.mp4" }, { work / "cam-000.mp4" }, {} }, work,
            output / "vimlo-20260101-120000.mp4", CursorTrack { 160, 120, true, test::take_fixture_samples() });
    }

    ASSERT_TRUE(placed.is_error());
    EXPECT_EQ(placed.error(), deadline_passed_error());
    EXPECT_EQ(test::names_in(output), std::set<std::string> {}) << "nothing of the take is left in the output folder";
    auto const after = test::names_in(work);
    EXPECT_TRUE(std::ranges::includes(after, before)) << "everything the session wrote is still there";
    auto const record = read_placing_record(test::opened_folder(work));
    ASSERT_TRUE(record.is_ok() && record.value());
    EXPECT_EQ(record.value()->step, PlacingStep::Made) << "the made take waits in the work folder for a later start";

    EXPECT_EQ(recover_in(output, registry).size(), 1u);
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { "vimlo-20260101-120000.mp4", "vimlo-20260101-120000.mp4.cursor.json",
            "vimlo-20260101-120000.mp4.webcam.mp4" }));
    EXPECT_EQ(fs::file_size(output / "vimlo-20260101-120000.mp4.webcam.mp4"), std::uintmax_t(48 << 20));
}

// --- a full disk as another program takes the name ----------------------------------------------

// A stop on a disk that fills up just as another program stopping in the same second names its
// recording under the name this one chose: this one cannot record the next name, so it stops
// there and takes back what it put under the first. The next start, with room again, places the
// take under a name of its own with its side files, and the other recording gets none of them.
TEST(FullDiskAsTheNameIsTaken, StopsThePlacingAndNeverGivesItsSideFilesToTheOther)
{
    test::TempDir root;
    test::SmallDisk const disk(root.path() / "Vimlo");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    auto const output = disk.folder();
    auto const work = output / ".vimlo-session-20260101-120000";
    test::copy_take_fixture(work, { .sound = false });
    auto const name = output / "vimlo-20260101-120005.mp4";
    test::make_video(output / ".their-recording.mp4", 1.0, 128, 96);
    auto const theirs = test::read_bytes(output / ".their-recording.mp4");

    std::string answer;
    std::thread stop([&] {
        answer = stop_under_strace({ work, name, root.path() / "answer" },
            { "-e", "trace=renameat2", "-e", "inject=renameat2:delay_enter=5000000:when=3" });
    });
    bool const sides_named = wait_for([&] { return fs::exists(name.string() + ".cursor.json"); });
    if (sides_named) {
        fs::rename(output / ".their-recording.mp4", name);
        disk.fill();
    }
    stop.join();
    ASSERT_TRUE(sides_named);
    EXPECT_EQ(answer, "No space left on device (os error 28)");
    fs::remove(output / "filler");

    auto const made = recover_in(output, root.path() / "sessions");

    ASSERT_EQ(made.size(), 1u);
    auto const ours = made.front();
    EXPECT_NE(ours, name);
    EXPECT_EQ(test::read_bytes(name), theirs);
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { name.filename(), ours.filename(), ours.filename().string() + ".cursor.json",
            ours.filename().string() + ".webcam.mp4" }))
        << "no side file of this take beside the other recording";
    expect_playable_take(ours, false);
}

// --- a flush that fails --------------------------------------------------------------------------

// The flush of the recording answers an error (a failing disk): the system reports such an error
// once only, so a later flush that answers well says nothing of the data the first one lost. The
// stop fails; the next start must not take the recording as on the disk and let its segments go.
TEST(FailedFlushOfTheRecording, IsNotTrustedByALaterStart)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = output / ".vimlo-session-20260101-120000";
    test::copy_take_fixture(work);
    auto const name = output / "vimlo-20260101-120005.mp4";
    auto const made_here = work / "making.mp4";

    auto const answer = stop_under_strace({ work, name, root.path() / "answer" },
        { "-P", made_here.string(), "-P", name.string(), "-e", "trace=fsync", "-e", "inject=fsync:error=EIO" });
    EXPECT_EQ(answer.find("ok"), std::string::npos) << "the stop says it failed: " << answer;
    // The data of whatever file failed to flush never reaches the disk.
    std::vector<test::FileOnDisk> lost;
    for (auto const& file : { made_here, name }) {
        if (auto const found = test::file_on_disk(file))
            lost.push_back(*found);
    }

    (void)recover_in(output, root.path() / "sessions");
    test::lose_data_of(output, lost);

    auto const listed = listed_in(output);
    ASSERT_EQ(listed.size(), 1u);
    expect_playable_take(listed.front(), true);
}

// --- hidden files that kills leave --------------------------------------------------------------

// A stop into an output folder on another disk, killed at each of its flushes and cut off as a
// power cut leaves it, the take's files not on the disk yet as a stop finds them: once the take
// had reached the disk the next start has it once, and no hidden copy is ever left.
TEST(PowerCutWhilePlacingAcrossDisks, KeepsTheTakeOnceAndLeavesNoCopyBehind)
{
    bool finished = false;
    int whole_takes = 0;
    for (int kill_at = 1; !finished && kill_at <= 60; ++kill_at) {
        SCOPED_TRACE("killed at fsync " + std::to_string(kill_at));
        test::TempDir root;
        test::SmallDisk const disk(root.path() / "other disk", 64);
        if (!disk.mounted())
            GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
        auto const& output = disk.folder();
        auto const work = root.path() / "Videos" / ".vimlo-session-20260101-120000";
        fs::create_directories(work);
        // The registry names the work folder, as the session's start wrote it and flushed it.
        auto const registry = root.path() / "sessions";
        ASSERT_TRUE(WorkFolderEntry::create(registry, work).is_ok());
        test::PowerCut const cut(root.path());
        test::copy_take_fixture(work);
        auto const log = root.path().parent_path() / (root.path().filename().string() + ".strace");
        auto options = test::PowerCut::tracing(log);
        options.insert(options.end(), { "-e", "inject=fsync:signal=KILL:when=" + std::to_string(kill_at) });
        finished = stop_under_strace({ work, output / "vimlo-20260101-120000.mp4", root.path() / "answer" }, options) == "ok";
        bool const whole = test::take_reached_the_disk(log, work);
        cut.apply(log);
        fs::remove(log);

        (void)recover_in(output, registry);

        auto const listed = listed_in(output);
        for (auto const& name : test::names_in(output))
            EXPECT_FALSE(name.starts_with(".vimlo-placing-")) << "no hidden copy is left";
        if (!whole) {
            EXPECT_LE(listed.size(), 1u);
            continue;
        }
        ++whole_takes;
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(test::names_in(output),
            (std::set<std::string> { listed.front().filename(), listed.front().filename().string() + ".cursor.json",
                listed.front().filename().string() + ".webcam.mp4" }));
        expect_playable_take(listed.front(), true);
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished);
    EXPECT_GT(whole_takes, 0);
}

// What older builds left while they placed a take (a hidden copy across disks, a cursor side file
// being written) goes at a start, unless a live session holds a work folder, whose placing may be
// writing them now; so does a holder folder of this build whose work folder is gone.
TEST(LeftoversOfKilledPlacings, GoAtAStartUnlessALiveSessionMayBeWritingThem)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    fs::create_directories(output / ".vimlo-placing-aB3dE9");
    std::ofstream(output / ".vimlo-placing-aB3dE9" / "vimlo-20260101-120000.mp4") << "a copy cut short";
    std::ofstream(output / ".vimlo-20260101-120000.mp4.cursor.json.new-Qw12Er") << "{\"points\":[";
    fs::create_directories(output / ".vimlo-placing-803-1b2c3d");
    std::ofstream(output / ".vimlo-placing-803-1b2c3d" / "recording.mp4") << "a copy of a folder long gone";
    std::ofstream(output / ".vimlo-20260101-120000.mp4.abcDEF.partial.mp4") << "an export's, not a placing's";
    auto const live = output / ".vimlo-session-20260101-130000";
    auto session = create_session_folder(output, "20260101-130000");
    ASSERT_TRUE(session.is_ok());

    (void)recover_in(output, root.path() / "sessions");
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { ".vimlo-20260101-120000.mp4.abcDEF.partial.mp4", ".vimlo-20260101-120000.mp4.cursor.json.new-Qw12Er",
            ".vimlo-placing-aB3dE9", live.filename() }))
        << "an older build's leftovers stay while a live session may be placing";

    session = AppError::message("ended");
    (void)recover_in(output, root.path() / "sessions");
    EXPECT_EQ(test::names_in(output), (std::set<std::string> { ".vimlo-20260101-120000.mp4.abcDEF.partial.mp4" }));
}

// --- deleted or renamed after a kill as it was named -----------------------------------------------

enum class Owner { DeletedIt, RenamedIt };

struct NamedThenChanged {
    char const* what;
    Owner owner;
};

void PrintTo(NamedThenChanged const& value, std::ostream* out)
{
    *out << value.what;
}

class KilledAsItWasNamed : public testing::TestWithParam<NamedThenChanged> { };

// The stop killed at the flush of the output folder just after the recording's rename, with no
// power cut: the recording and its side files have their names. Their owner then deletes or
// renames them while the program is closed; the next start leaves them as they are, and makes
// none of it again.
TEST_P(KilledAsItWasNamed, StaysAsItsOwnerLeftIt)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = output / ".vimlo-session-20260101-120000";
    auto const name = output / "vimlo-20260101-120005.mp4";
    test::copy_take_fixture(work);

    EXPECT_EQ(stop_under_strace({ work, name, root.path() / "answer" },
                  { "-P", output.string(), "-e", "trace=fsync", "-e", "inject=fsync:signal=KILL:when=1" }),
        "");
    ASSERT_TRUE(fs::exists(name)) << "killed once the recording had its name";
    std::set<std::string> kept;
    for (auto const& file : test::names_in(output)) {
        if (!file.starts_with("vimlo-"))
            continue;
        if (GetParam().owner == Owner::DeletedIt) {
            fs::remove(output / file);
        } else {
            auto const renamed = "vimlo-lecture" + file.substr(std::string("vimlo-20260101-120005").size());
            fs::rename(output / file, output / renamed);
            kept.insert(renamed);
        }
    }

    EXPECT_TRUE(recover_in(output, root.path() / "sessions").empty()) << "nothing is made again";
    EXPECT_EQ(test::names_in(output), kept) << "the folder is gone, and nothing else came";
}

INSTANTIATE_TEST_SUITE_P(Owners, KilledAsItWasNamed,
    testing::Values(NamedThenChanged { "deleted", Owner::DeletedIt }, NamedThenChanged { "renamed", Owner::RenamedIt }),
    [](auto const& info) { return std::string(info.param.what); });

// --- an output folder on a disk mounted again --------------------------------------------------------

// The first build's record, which every build reads: a recording named, and its webcam side file
// still to be made.
std::string named_record_leaving_the_webcam(fs::path const& recording)
{
    struct stat status {};
    EXPECT_EQ(::lstat(recording.c_str(), &status), 0);
    return "vimlo take placing 1\nstep named\nrecording " + recording.string() + "\nfile recording "
        + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " + std::to_string(status.st_size)
        + "\nleft .webcam.mp4\nend\n";
}

// A placing across disks cut short, the output folder's disk then mounted again under another
// device number (a USB disk plugged into another port): the next start still knows every file
// of the take as its own, and finishes it once, with its side files.
TEST(ADiskMountedAgain, StillHoldsTheTakesOwnFiles)
{
    test::TempDir root;
    test::LoopDisk disk(root.path() / "usb disk");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    auto const output = disk.folder() / "Vimlo";
    fs::create_directories(output);
    auto const registry = root.path() / "sessions";
    auto const wanted = output / "vimlo-20260101-120005.mp4";
    std::vector<std::string> const take_names { wanted.filename(), wanted.filename().string() + ".cursor.json",
        wanted.filename().string() + ".webcam.mp4" };

    // Killed as the recording itself was to take its name (its side files have theirs), and
    // killed once every file had its name, before the output folder's flush.
    for (auto const& kill : { std::vector<std::string> { "-e", "trace=renameat2", "-e", "inject=renameat2:signal=KILL:when=3" },
             std::vector<std::string> { "-P", output.string(), "-e", "trace=fsync", "-e", "inject=fsync:signal=KILL:when=1" } }) {
        SCOPED_TRACE(kill.back());
        auto const work = root.path() / "Videos" / ".vimlo-session-20260101-120000";
        test::copy_take_fixture(work);
        ASSERT_TRUE(WorkFolderEntry::create(registry, work).is_ok());
        EXPECT_EQ(stop_under_strace({ work, wanted, root.path() / "answer" }, kill), "");
        ASSERT_TRUE(disk.mount_again());

        auto const made = recover_in(output, registry);

        EXPECT_LE(made.size(), 1u);
        std::vector<std::string> names;
        for (auto const& file : test::names_in(output))
            names.push_back(file);
        EXPECT_EQ(names, take_names) << "the take once, with its side files, and no hidden copy";
        expect_playable_take(wanted, true);
        EXPECT_NEAR(test::duration_of(test::probe_media(wanted.string() + ".webcam.mp4")), 1.5, 0.2);
        EXPECT_FALSE(fs::exists(work));
        for (auto const& file : take_names)
            fs::remove(output / file);
    }

    // A recording named whose webcam side file was left to do.
    auto const work = root.path() / "Videos" / ".vimlo-session-20260101-130000";
    test::copy_take_fixture(work, { .sound = false });
    test::make_video(wanted, 1.5, 160, 120);
    std::ofstream(work / "placing") << named_record_leaving_the_webcam(wanted);
    ASSERT_TRUE(WorkFolderEntry::create(registry, work).is_ok());
    ASSERT_TRUE(disk.mount_again());

    EXPECT_TRUE(recover_in(output, registry).empty()) << "no second recording";
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { wanted.filename(), wanted.filename().string() + ".webcam.mp4" }));
    EXPECT_NEAR(test::duration_of(test::probe_media(wanted.string() + ".webcam.mp4")), 1.5, 0.2);
    EXPECT_FALSE(fs::exists(work));
}

// --- a link under the holder's name ---------------------------------------------------------------

// A link to another folder stands in the output folder under the name of the holder that the
// take's copies across disks would wait in: nothing is written through it, nothing of that
// folder goes, and the take waits whole in its work folder until a start finds the name free.
TEST(AHolderNameTakenByALink, IsNeverWrittenThroughNorEmptied)
{
    test::TempDir root;
    test::SmallDisk const disk(root.path() / "other disk", 64);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
    auto const& output = disk.folder();
    auto const work = root.path() / "Videos" / ".vimlo-session-20260101-120000";
    test::copy_take_fixture(work);
    auto const registry = root.path() / "sessions";
    ASSERT_TRUE(WorkFolderEntry::create(registry, work).is_ok());
    auto const before = test::names_in(work);
    struct stat folder {};
    ASSERT_EQ(::stat(work.c_str(), &folder), 0);
    auto const holder = output / fmt::format(".vimlo-placing-{:x}-{:x}", folder.st_dev, folder.st_ino);
    auto const theirs = root.path() / "their folder";
    fs::create_directories(theirs);
    for (auto const* name : { "recording.mp4", "recording.mp4.webcam.mp4", "cursor.json" })
        std::ofstream(theirs / name) << "theirs: " << name;
    fs::create_directory_symlink(theirs, holder);

    auto const opened = test::opened_work_folder(work);
    auto const placed = place_stopped_take(
        { segment_files_in(opened.folder, "seg-"), segment_files_in(opened.folder, "cam-"), { opened.folder.held_path("system.wav") } },
        opened,
        output / "vimlo-20260101-120000.mp4", CursorTrack { 160, 120, true, test::take_fixture_samples() });

    EXPECT_TRUE(placed.is_error());
    EXPECT_EQ(test::names_in(theirs), (std::set<std::string> { "cursor.json", "recording.mp4", "recording.mp4.webcam.mp4" }));
    for (auto const* name : { "recording.mp4", "recording.mp4.webcam.mp4", "cursor.json" })
        EXPECT_TRUE(test::read_bytes(theirs / name) == std::string("theirs: ") + name) << name << " is as they left it";
    EXPECT_EQ(test::names_in(output), std::set<std::string> { holder.filename() }) << "nothing of the take is named";
    EXPECT_TRUE(std::ranges::includes(test::names_in(work), before)) << "everything the session wrote is still there";

    (void)recover_in(output, registry);
    EXPECT_TRUE(fs::is_symlink(holder)) << "a start leaves what is not its own";
    EXPECT_TRUE(list_recordings_in(output).empty());

    fs::remove(holder);
    EXPECT_EQ(recover_in(output, registry).size(), 1u);
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { "vimlo-20260101-120000.mp4", "vimlo-20260101-120000.mp4.cursor.json",
            "vimlo-20260101-120000.mp4.webcam.mp4" }));
    expect_playable_take(output / "vimlo-20260101-120000.mp4", true);
}

// --- the inner run -------------------------------------------------------------------------------

TEST(PlacingFaultInside, Stop)
{
    auto const* given = std::getenv(inner_variable);
    if (!given)
        GTEST_SKIP() << "runs inside the tests above only";
    std::vector<std::string> lines;
    std::string text = given;
    for (std::size_t start = 0; start <= text.size();) {
        auto const end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 4u);
    Inner const inner { lines[0], lines[1], lines[2], lines[3] == "1" };
    // Held for the placing's length, as the stop holds its session's.
    auto const lock = platform::lock_file(inner.work / "session.lock", platform::LockFile::MayExist);
    ASSERT_TRUE(lock.is_ok());
    // Opened once, as the stop opens its session's.
    auto const work = test::opened_work_folder(inner.work);
    TakePieces pieces { segment_files_in(work.folder, "seg-"), segment_files_in(work.folder, "cam-"), {} };
    if (fs::exists(inner.work / "system.wav"))
        pieces.sounds.push_back(work.folder.held_path("system.wav"));
    std::optional<CursorTrack> track;
    if (inner.cursor)
        track = CursorTrack { 160, 120, true, test::take_fixture_samples() };
    auto const placed = place_stopped_take(pieces, work, inner.wanted, track);
    std::string answer = "ok";
    if (placed.is_error())
        answer = placed.error().text();
    else if (placed.value().side_files.is_error())
        answer = placed.value().side_files.error().text();
    std::ofstream(inner.answer) << answer;
}

} // namespace
} // namespace vimlo
