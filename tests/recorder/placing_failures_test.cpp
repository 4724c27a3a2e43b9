// A stop of the real back end (vimlo-invoke) whose placing meets what a failing disk, a file
// that cannot be removed or a cleaner does to it, then the starts after it: the take is listed
// once, playable with its sound and its cursor, however many starts come, and nothing of it is
// lost or made twice.

#include "support/background_process.h"
#include "support/child_process.h"
#include "support/invoke_session.h"
#include "support/last_take.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/tracer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class PlacingFailure : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
        m_tone.emplace(std::vector<std::string> { "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }
    fs::path registry() const { return m_home.path() / ".vimlo" / "sessions"; }

    // A take as a user records one, with system sound, the smooth cursor and one pause, paused
    // again at its end; `after_start` runs once it has started.
    static void record_paused_take(test::InvokeSession& session, std::function<void()> const& after_start = {})
    {
        auto settings = test::plain_session_settings("fullscreen");
        settings["systemAudio"] = true;
        settings["smoothCursor"] = true;
        ASSERT_TRUE(session.call("start_recording", { { "settings", settings } }).contains("ok"));
        if (after_start)
            after_start();
        (void)test::run_program({ "xdotool", "mousemove", "200", "200", "sleep", "0.5", "mousemove", "600", "400", "sleep", "0.9" });
        ASSERT_TRUE(session.call("pause_recording").contains("ok"));
        ASSERT_TRUE(session.call("resume_recording").contains("ok"));
        (void)test::run_program({ "xdotool", "mousemove", "300", "500", "sleep", "0.9" });
        ASSERT_TRUE(session.call("pause_recording").contains("ok"));
    }

    // What a new start lists once its recovery has been through every work folder.
    nlohmann::json listed_by_a_new_start(test::LastTake& last)
    {
        last.plant();
        test::InvokeSession start(m_home.path());
        EXPECT_TRUE(last.placed_by(start));
        auto listed = start.call("list_recordings").value("ok", nlohmann::json::array());
        (void)start.finish();
        return listed;
    }

    // The take, whole: both stretches with their sound, and its cursor.
    static void expect_the_whole_take(fs::path const& recording)
    {
        auto const probe = test::probe_media(recording);
        EXPECT_GE(test::duration_of(probe), 2.0) << recording << ": both stretches";
        EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" }) << recording;
        auto const cursor = nlohmann::json::parse(test::read_bytes(recording.string() + ".cursor.json"), nullptr, false);
        ASSERT_TRUE(cursor.is_object()) << recording << " has its cursor side file";
        EXPECT_GT(cursor["points"].size(), 10u);
    }

    test::TempDir m_home;
    std::optional<test::BackgroundProcess> m_tone;
};

// --- a flush and renames that fail once the recording has its name ------------------------------

enum class Disk { Same, Another };

void PrintTo(Disk disk, std::ostream* out)
{
    *out << (disk == Disk::Same ? "the same disk" : "another disk");
}

class FailingDiskAsItIsNamed : public PlacingFailure, public testing::WithParamInterface<Disk> { };

// The disk fails just after the recording took its name: the output folder's flush answers EIO
// and every rename after it ENOSPC. The stop says it failed; the recording keeps its name (on one
// disk it is the only copy there is), and each start after it lists the take once, whole.
TEST_P(FailingDiskAsItIsNamed, LeavesTheTakeUnderItsNameForTheNextStart)
{
    std::optional<test::SmallDisk> disk;
    auto output = this->output();
    if (GetParam() == Disk::Another) {
        disk.emplace(m_home.path() / "usb disk", 128);
        if (!disk->mounted())
            GTEST_SKIP() << disk->why_not();
        output = disk->folder();
    }
    {
        test::InvokeSession session(m_home.path(),
            { { "LD_PRELOAD", VIMLO_FAILING_FLUSH_PATH }, { "VIMLO_FAIL_FLUSH_OF", output.string() } });
        record_paused_take(session, [&] {
            if (disk)
                ASSERT_TRUE(session.call("set_output_dir", { { "path", output.string() } }).contains("ok"));
        });
        auto const answer = session.call("stop_recording");
        EXPECT_EQ(answer, (nlohmann::json { { "err", "Input/output error (os error 5)" } }));
        (void)session.finish();
    }
    auto const named = test::names_in(output);
    EXPECT_TRUE(std::ranges::any_of(named, [](std::string const& name) { return name.starts_with("vimlo-") && name.ends_with(".mp4"); }))
        << "the recording keeps its name";

    test::LastTake last(output);
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto const listed = listed_by_a_new_start(last);
        ASSERT_EQ(listed.size(), 1u) << listed.dump();
        expect_the_whole_take(listed[0]["path"].get<std::string>());
    }
    EXPECT_TRUE(test::session_folders(this->output()).empty());
    EXPECT_TRUE(test::names_in(registry()).empty()) << "no work folder is left to find";
}

INSTANTIATE_TEST_SUITE_P(Disks, FailingDiskAsItIsNamed, testing::Values(Disk::Same, Disk::Another),
    [](auto const& info) { return std::string(info.param == Disk::Same ? "OnTheSameDisk" : "AcrossDisks"); });

// --- a source that cannot be removed -------------------------------------------------------------

// A file of the work folder that the removal cannot take (held open on a network share, or, as
// here, marked immutable): the stop answers the recording, and the folder keeps its record, so
// that every start after it lists that one recording and makes none again; once the file can go,
// a start removes what is left.
TEST_F(PlacingFailure, ASourceThatCannotBeRemovedLeavesOneRecordingAtEveryStart)
{
    std::optional<test::InvokeSession> session;
    session.emplace(m_home.path());
    record_paused_take(*session);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);
    auto const stuck = folders.front() / "seg-000.mp4";
    if (test::run_program({ "chattr", "+i", stuck.string() }) != 0)
        GTEST_SKIP() << "this file system cannot mark a file immutable";
    struct Unmarked {
        fs::path file;
        ~Unmarked() { (void)test::run_program({ "chattr", "-i", file.string() }); }
    } const unmark { stuck };

    auto const answer = session->call("stop_recording");
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    fs::path const recording = answer["ok"]["path"].get<std::string>();
    (void)session->finish();
    session.reset();
    EXPECT_EQ(test::names_in(folders.front()), (std::set<std::string> { "placing", "seg-000.mp4" }));
    EXPECT_TRUE(test::read_bytes(folders.front() / "placing").starts_with("vimlo take placing 2\nstep named\n"));
    EXPECT_EQ(test::names_in(registry()).size(), 1u) << "its entry stays, for a start after the output folder changed";

    test::LastTake last(output());
    for (int start = 1; start <= 3; ++start) {
        SCOPED_TRACE("start " + std::to_string(start));
        auto const listed = listed_by_a_new_start(last);
        ASSERT_EQ(listed.size(), 1u) << listed.dump();
        EXPECT_EQ(listed[0]["path"], recording.string());
        EXPECT_TRUE(fs::exists(stuck));
    }
    expect_the_whole_take(recording);

    ASSERT_EQ(test::run_program({ "chattr", "-i", stuck.string() }), 0);
    auto const listed = listed_by_a_new_start(last);
    EXPECT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_TRUE(test::session_folders(output()).empty()) << "what was left goes";
    EXPECT_TRUE(test::names_in(registry()).empty());
}

// --- a holder folder that is gone ----------------------------------------------------------------

struct KilledAt {
    char const* what;
    int rename; // the stop is killed at its n-th renameat2: the files named before it have their names
};

void PrintTo(KilledAt const& value, std::ostream* out)
{
    *out << value.what;
}

class HolderGone : public PlacingFailure, public testing::WithParamInterface<KilledAt> { };

// A stop into an output folder on another disk killed as its copies take their names, and the
// hidden folder they waited in then removed (by a cleaner, or its entry lost in a power cut)
// while the output folder is there: the next start names the take from the work folder, once,
// with its side files, and leaves nothing else.
TEST_P(HolderGone, TheNextStartNamesTheTakeFromItsWorkFolder)
{
    test::SmallDisk const disk(m_home.path() / "usb disk", 128);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    auto const output = disk.folder();
    {
        test::InvokeSession session(m_home.path());
        record_paused_take(session,
            [&] { ASSERT_TRUE(session.call("set_output_dir", { { "path", output.string() } }).contains("ok")); });
        auto const log = m_home.path() / "stop.strace";
        test::Tracer stop(session.pid(), log, { "-e", "inject=renameat2:signal=KILL:when=" + std::to_string(GetParam().rename) });
        session.send("stop_recording");
        EXPECT_TRUE(session.next_answer(60s).is_null()) << "killed in its stop";
        stop.wait();
    }
    bool held = false;
    for (auto const& name : test::names_in(output)) {
        if (name.starts_with(".vimlo-placing-")) {
            fs::remove_all(output / name);
            held = true;
        }
    }
    ASSERT_TRUE(held) << "the copies waited in a holder";

    test::LastTake last(output);
    auto const listed = listed_by_a_new_start(last);
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    fs::path const recording = listed[0]["path"].get<std::string>();
    expect_the_whole_take(recording);
    std::set<std::string> left;
    for (auto const& name : test::names_in(output)) {
        if (!name.ends_with(".thumb.jpg") && name != "lost+found")
            left.insert(name);
    }
    EXPECT_EQ(left, (std::set<std::string> { recording.filename(), recording.filename().string() + ".cursor.json" }))
        << "nothing else: no copy left, no side file without its recording";
    EXPECT_TRUE(test::session_folders(this->output()).empty());
}

INSTANTIATE_TEST_SUITE_P(Kills, HolderGone,
    testing::Values(KilledAt { "BeforeAnyName", 1 }, KilledAt { "AsTheRecordingWasNamed", 2 }),
    [](auto const& info) { return std::string(info.param.what); });

} // namespace
} // namespace vimlo
