// A stop and a start's recovery placing a take are killed at each of their flushes, renames and
// removals in turn (strace's injection), and the disk is then cut as a power cut leaves it
// (support/power_cut.h), from the state a real stop meets: the take's files written but not yet
// on the disk. Once the made recording (or every source it is made of) was flushed, the next
// start must have the take once, playable, with its sound and its side files, and nothing else
// left in the output folder; before that, nothing that does not play and nothing twice.

#include "recorder/take_placing.h"

#include "library/recordings_list.h"
#include "recorder/recovery.h"
#include "support/background_process.h"
#include "support/child_process.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/power_cut.h"
#include "support/recording_files.h"
#include "support/take_fixture.h"
#include "support/temp_dir.h"
#include "support/tracer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <signal.h>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr char const* inner_root_variable = "VIMLO_TEST_POWER_CUT_ROOT";

fs::path output_in(fs::path const& root)
{
    return root / "Vimlo";
}

fs::path work_folder_in(fs::path const& root)
{
    return output_in(root) / ".vimlo-session-20260101-120000";
}

TakePieces pieces_in(fs::path const& work)
{
    return { { work / "seg-000.mp4", work / "seg-001.mp4" }, { work / "cam-000.mp4", work / "cam-001.mp4" }, { work / "system.wav" } };
}

enum class Placer { Stop, Recovery };

// What of the take's sources the disk held when the placing began: a short take's files are
// still in the page cache when it is stopped (ext4 writes back after 30 s), a longer one's first
// stretch may have been written back already.
enum class OnTheDisk { Nothing, TheFirstStretch };

struct KillCase {
    Placer placer;
    char const* call; // the system call at whose n-th use the placing is killed
    OnTheDisk on_disk { OnTheDisk::Nothing };
};

std::string case_name(testing::TestParamInfo<KillCase> const& info)
{
    return std::string(info.param.placer == Placer::Stop ? "Stop" : "Recovery") + "_" + info.param.call
        + (info.param.on_disk == OnTheDisk::TheFirstStretch ? "_FirstStretchOnTheDisk" : "");
}

// What the start after the cut must find once the made recording, or every source it is made
// of, reached the disk before the kill: the take once, playable to the end of what its segments
// held, with its sound, its webcam side file and its cursor track, and nothing else.
void expect_the_take_once(fs::path const& output)
{
    auto const listed = list_recordings_in(output);
    ASSERT_EQ(listed.size(), 1u) << "the take, once";
    fs::path const recording = listed.front().path;
    EXPECT_EQ(test::names_in(output),
        (std::set<std::string> { recording.filename(), recording.filename().string() + ".cursor.json",
            recording.filename().string() + ".webcam.mp4" }))
        << "nothing else in the output folder: no work folder, no hidden copy";
    auto const probe = test::probe_media(recording);
    EXPECT_GE(test::duration_of(probe), 1.4) << "what both segments held";
    EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" });
    EXPECT_NEAR(test::duration_of(test::probe_media(recording.string() + ".webcam.mp4")), 1.5, 0.2);
    auto const cursor = nlohmann::json::parse(test::read_bytes(recording.string() + ".cursor.json"), nullptr, false);
    ASSERT_TRUE(cursor.is_object());
    EXPECT_EQ(cursor["points"].size(), std::size_t(test::take_fixture_points));
}

// Killed before the made recording or the whole of its sources were on the disk: only what
// had reached it can be kept. Nothing that does not play is listed, nothing is listed twice, and
// what was on the disk before the placing began is never lost.
void expect_what_reached_the_disk(fs::path const& output, OnTheDisk on_disk)
{
    auto const listed = list_recordings_in(output);
    ASSERT_LE(listed.size(), 1u);
    if (on_disk == OnTheDisk::TheFirstStretch)
        ASSERT_EQ(listed.size(), 1u) << "the first stretch was on the disk";
    for (auto const& file : listed) {
        auto const seconds = test::duration_of(test::probe_media(file.path));
        EXPECT_GT(seconds, on_disk == OnTheDisk::TheFirstStretch ? 0.9 : 0.0) << file.path;
    }
    for (auto const& name : test::names_in(output))
        EXPECT_FALSE(name.starts_with(".vimlo-placing-")) << "no hidden copy is left";
}

// The take's work folder as its session left it, in `root`'s output folder, and the disk
// brought up to date only as far as `on_disk` says: the cut starts from there.
test::PowerCut take_as_a_stop_finds_it(fs::path const& root, OnTheDisk on_disk)
{
    auto const work = work_folder_in(root);
    fs::create_directories(output_in(root));
    if (on_disk == OnTheDisk::Nothing) {
        test::PowerCut cut(root);
        test::copy_take_fixture(work);
        return cut;
    }
    test::copy_take_fixture(work);
    test::TempDir later;
    for (auto const* name : { "seg-001.mp4", "cam-001.mp4", "system.wav" })
        fs::rename(work / name, later.path() / name);
    test::PowerCut cut(root);
    for (auto const* name : { "seg-001.mp4", "cam-001.mp4", "system.wav" })
        fs::copy_file(later.path() / name, work / name);
    return cut;
}

class PowerCutWhilePlacing : public testing::TestWithParam<KillCase> { };

TEST_P(PowerCutWhilePlacing, AtEachCallKeepsWhatReachedTheDiskOnceAfterTheNextStart)
{
    auto const& kill = GetParam();
    bool finished = false;
    int kill_points = 0;
    int whole_takes = 0;
    for (int kill_at = 1; !finished && kill_at <= 80; ++kill_at) {
        SCOPED_TRACE(std::string("killed at ") + kill.call + " " + std::to_string(kill_at));
        test::TempDir root;
        auto const cut = take_as_a_stop_finds_it(root.path(), kill.on_disk);
        auto const work = work_folder_in(root.path());
        auto const log = root.path().parent_path() / (root.path().filename().string() + ".strace");

        std::vector<std::string> command { "env", std::string(inner_root_variable) + "=" + root.path().string(), "strace" };
        for (auto const& option : test::PowerCut::tracing(log))
            command.push_back(option);
        command.insert(command.end(), { "-e", std::string("inject=") + kill.call + ":signal=KILL:when=" + std::to_string(kill_at),
                                          test::this_test_program().string(),
                                          std::string("--gtest_filter=PowerCutInside.") + (kill.placer == Placer::Stop ? "Stop" : "Recovery") });
        (void)test::run_program(command);
        finished = fs::exists(root.path() / "done");
        kill_points += finished ? 0 : 1;
        bool const kept_whole = test::take_reached_the_disk(log, work);
        cut.apply(log);
        fs::remove(log);
        fs::remove(root.path() / "done");

        (void)recover_abandoned_sessions({ [&] { return output_in(root.path()); }, root.path() / "sessions" });
        if (kept_whole) {
            ++whole_takes;
            expect_the_take_once(output_in(root.path()));
        } else {
            expect_what_reached_the_disk(output_in(root.path()), kill.on_disk);
        }
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished) << "a run without a kill ends the sweep";
    RecordProperty("kill_points", kill_points);
    RecordProperty("whole_takes", whole_takes);
}

INSTANTIATE_TEST_SUITE_P(Calls, PowerCutWhilePlacing,
    testing::Values(KillCase { Placer::Stop, "fsync" }, KillCase { Placer::Stop, "fsync", OnTheDisk::TheFirstStretch },
        KillCase { Placer::Stop, "rename" }, KillCase { Placer::Stop, "renameat2" }, KillCase { Placer::Stop, "unlink" },
        KillCase { Placer::Stop, "unlinkat" }, KillCase { Placer::Stop, "rmdir" }, KillCase { Placer::Recovery, "fsync" },
        KillCase { Placer::Recovery, "rename" }, KillCase { Placer::Recovery, "renameat2" },
        KillCase { Placer::Recovery, "unlink" }, KillCase { Placer::Recovery, "unlinkat" }, KillCase { Placer::Recovery, "rmdir" }),
    case_name);

// --- the real back end ---------------------------------------------------------------------------

// The real back end (vimlo-invoke) records a short take with system sound, a pause and the
// smooth cursor, the disk brought up to date just before it starts, so that what the take writes
// is in the page cache as a real stop finds it; its stop is sent while strace kills it at each
// flush in turn, and the disk is cut as a power cut leaves it. A new start on the same home lists
// the take once, with its sound and its cursor, once the recording or its sources had reached
// the disk; before, nothing that does not play.
TEST(PowerCutWhileARealSessionStops, AtEachFlushKeepsTheTakeOnceWithItsSoundAndCursor)
{
    using namespace std::chrono_literals;
    if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
        GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    test::BackgroundProcess const tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    auto settings = test::plain_session_settings("fullscreen");
    settings["systemAudio"] = true;
    settings["smoothCursor"] = true;
    bool finished = false;
    int kill_points = 0;
    int whole_takes = 0;
    for (int kill_at = 1; !finished && kill_at <= 40; ++kill_at) {
        SCOPED_TRACE("killed at fsync " + std::to_string(kill_at));
        test::TempDir home;
        auto const take_log = home.path().parent_path() / (home.path().filename().string() + ".take.strace");
        auto const stop_log = home.path().parent_path() / (home.path().filename().string() + ".stop.strace");
        auto const output = home.path() / "Videos" / "Vimlo";
        bool kept_whole = false;
        {
            test::InvokeSession session(home.path());
            ASSERT_TRUE(session.call("output_directory").contains("ok"));
            test::PowerCut const cut(home.path());
            {
                test::Tracer const take(session.pid(), take_log);
                ASSERT_TRUE(session.call("start_recording", { { "settings", settings } }).contains("ok"));
                (void)test::run_program({ "xdotool", "mousemove", "200", "200", "sleep", "0.5", "mousemove", "600", "400", "sleep", "0.9" });
                ASSERT_TRUE(session.call("pause_recording").contains("ok"));
                ASSERT_TRUE(session.call("resume_recording").contains("ok"));
                (void)test::run_program({ "xdotool", "mousemove", "300", "500", "sleep", "0.9" });
                ASSERT_TRUE(session.call("pause_recording").contains("ok"));
            }
            auto const work = test::session_folders(output);
            ASSERT_EQ(work.size(), 1u);

            test::Tracer stop(session.pid(), stop_log, { "-e", "inject=fsync:signal=KILL:when=" + std::to_string(kill_at) });
            session.send("stop_recording");
            auto const answer = session.next_answer(60s);
            finished = answer.contains("ok");
            kill_points += finished ? 0 : 1;
            if (finished)
                (void)session.finish();
            stop.wait();
            kept_whole = test::take_reached_the_disk(stop_log, work.front());
            cut.apply({ take_log, stop_log });
            fs::remove(take_log);
            fs::remove(stop_log);
        }

        if (!kept_whole) {
            // What a start makes of what reached the disk, if anything: its pass, run to its end.
            (void)recover_abandoned_sessions({ [&] { return output; }, home.path() / ".vimlo" / "sessions" });
            auto const listed = list_recordings_in(output);
            ASSERT_LE(listed.size(), 1u);
            for (auto const& file : listed)
                EXPECT_GT(test::duration_of(test::probe_media(file.path)), 0.0) << file.path;
            if (HasFailure())
                break;
            continue;
        }
        ++whole_takes;
        test::InvokeSession next(home.path());
        nlohmann::json listed;
        auto const until = std::chrono::steady_clock::now() + 60s;
        do {
            std::this_thread::sleep_for(100ms);
            listed = next.call("list_recordings").value("ok", nlohmann::json::array());
        } while ((listed.size() != 1 || !test::session_folders(output).empty()) && std::chrono::steady_clock::now() < until);
        ASSERT_EQ(listed.size(), 1u) << listed.dump();
        EXPECT_TRUE(test::session_folders(output).empty());
        fs::path const recording = listed[0]["path"].get<std::string>();
        auto const probe = test::probe_media(recording);
        EXPECT_GE(test::duration_of(probe), 2.0) << "both stretches";
        EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" });
        auto const cursor = nlohmann::json::parse(test::read_bytes(recording.string() + ".cursor.json"), nullptr, false);
        ASSERT_TRUE(cursor.is_object());
        EXPECT_GT(cursor["points"].size(), 10u);
        EXPECT_EQ(cursor["nocursor"], true);
        (void)next.finish();
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished) << "a stop without a kill ends the sweep";
    EXPECT_GT(whole_takes, 0);
    RecordProperty("kill_points", kill_points);
}

// --- the inner runs ------------------------------------------------------------------------------

std::optional<fs::path> inner_root()
{
    auto const* root = std::getenv(inner_root_variable);
    if (!root)
        return std::nullopt;
    return fs::path(root);
}

TEST(PowerCutInside, Stop)
{
    auto const root = inner_root();
    if (!root)
        GTEST_SKIP() << "runs inside the tests above only";
    auto const work = work_folder_in(*root);
    auto const placed = place_stopped_take(pieces_in(work), work, output_in(*root) / "vimlo-20260101-120000.mp4",
        CursorTrack { 160, 120, true, test::take_fixture_samples() });
    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    ASSERT_TRUE(placed.value().side_files.is_ok()) << placed.value().side_files.error().text();
    std::ofstream(*root / "done") << "done\n";
}

TEST(PowerCutInside, Recovery)
{
    auto const root = inner_root();
    if (!root)
        GTEST_SKIP() << "runs inside the tests above only";
    auto const output = output_in(*root);
    ASSERT_EQ(recover_abandoned_sessions({ [output] { return output; }, *root / "sessions" }).size(), 1u);
    std::ofstream(*root / "done") << "done\n";
}

} // namespace
} // namespace vimlo
