// A stop and a start's recovery placing a take are killed at each of their flushes, renames and
// removals in turn (strace's injection), and the disk is then cut as a power cut leaves it
// (support/power_cut.h); the next start must have the take once, playable, with its sound and
// its side files, and nothing else left in the output folder.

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

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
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

struct KillCase {
    Placer placer;
    char const* call; // the system call at whose n-th use the placing is killed
};

std::string case_name(testing::TestParamInfo<KillCase> const& info)
{
    return std::string(info.param.placer == Placer::Stop ? "Stop" : "Recovery") + "_" + info.param.call;
}

// What the start after the cut must find: the take once, playable to the end of what its
// segments held, with its sound, its webcam side file and its cursor track, and nothing else.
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

class PowerCutWhilePlacing : public testing::TestWithParam<KillCase> { };

TEST_P(PowerCutWhilePlacing, AtEachCallKeepsTheTakeOnceAfterTheNextStart)
{
    auto const& kill = GetParam();
    bool finished = false;
    int kill_points = 0;
    for (int kill_at = 1; !finished && kill_at <= 80; ++kill_at) {
        SCOPED_TRACE(std::string("killed at ") + kill.call + " " + std::to_string(kill_at));
        test::TempDir root;
        fs::create_directories(output_in(root.path()));
        test::copy_take_fixture(work_folder_in(root.path()));
        test::PowerCut const cut(root.path());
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
        cut.apply(log);
        fs::remove(log);
        fs::remove(root.path() / "done");

        (void)recover_abandoned_sessions({ [&] { return output_in(root.path()); }, root.path() / "sessions" });
        expect_the_take_once(output_in(root.path()));
        if (HasFailure())
            break;
    }
    EXPECT_TRUE(finished) << "a run without a kill ends the sweep";
    RecordProperty("kill_points", kill_points);
}

INSTANTIATE_TEST_SUITE_P(Calls, PowerCutWhilePlacing,
    testing::Values(KillCase { Placer::Stop, "fsync" }, KillCase { Placer::Stop, "rename" },
        KillCase { Placer::Stop, "renameat2" }, KillCase { Placer::Stop, "unlink" }, KillCase { Placer::Stop, "rmdir" },
        KillCase { Placer::Recovery, "fsync" }, KillCase { Placer::Recovery, "rename" },
        KillCase { Placer::Recovery, "renameat2" }, KillCase { Placer::Recovery, "unlink" },
        KillCase { Placer::Recovery, "rmdir" }),
    case_name);

// --- the real back end ---------------------------------------------------------------------------

// Whether a tracer has attached to the process.
bool traced(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("TracerPid:"))
            return std::stoi(line.substr(10)) != 0;
    }
    return false;
}

// The real back end (vimlo-invoke) records a take with system sound, a pause and the smooth
// cursor; with everything on the disk, its stop is sent while strace, attached to the thread
// that runs the commands, kills it at each flush in turn, and the disk is cut as a power cut
// leaves it. A new start on the same home lists the take once, with its sound and its cursor.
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
    for (int kill_at = 1; !finished && kill_at <= 30; ++kill_at) {
        SCOPED_TRACE("killed at fsync " + std::to_string(kill_at));
        test::TempDir home;
        auto const log = home.path().parent_path() / (home.path().filename().string() + ".strace");
        {
            test::InvokeSession session(home.path());
            ASSERT_TRUE(session.call("start_recording", { { "settings", settings } }).contains("ok"));
            (void)test::run_program({ "xdotool", "mousemove", "200", "200", "sleep", "0.5", "mousemove", "600", "400", "sleep", "0.9" });
            ASSERT_TRUE(session.call("pause_recording").contains("ok"));
            ASSERT_TRUE(session.call("resume_recording").contains("ok"));
            (void)test::run_program({ "xdotool", "mousemove", "300", "500", "sleep", "0.9" });
            ASSERT_TRUE(session.call("pause_recording").contains("ok"));

            test::PowerCut const cut(home.path());
            std::vector<std::string> command { "strace", "-p", std::to_string(session.pid()) };
            for (auto const& option : test::PowerCut::tracing(log))
                command.push_back(option);
            command.insert(command.end(), { "-e", "inject=fsync:signal=KILL:when=" + std::to_string(kill_at) });
            std::thread tracer([command] { (void)test::run_program(command); });
            auto const until = std::chrono::steady_clock::now() + 20s;
            while (!traced(session.pid()) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(traced(session.pid()));
            session.send("stop_recording");
            auto const answer = session.next_answer(60s);
            finished = answer.contains("ok");
            kill_points += finished ? 0 : 1;
            if (finished)
                (void)session.finish();
            tracer.join();
            cut.apply(log);
            fs::remove(log);
        }

        test::InvokeSession next(home.path());
        auto const output = home.path() / "Videos" / "Vimlo";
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
