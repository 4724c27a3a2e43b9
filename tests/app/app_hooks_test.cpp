#include "app/app_hooks.h"
#include "recorder/recovery.h"
#include "recorder/work_folder_registry.h"
#include "settings/folders.h"
#include "support/capture_children.h"
#include "support/recording_app.h"
#include "support/recording_files.h"
#include "support/test_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<fs::path> recordings_in(fs::path const& folder)
{
    std::vector<fs::path> found;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error)) {
        auto const name = entry.path().filename().string();
        if (name.starts_with("vimlo-") && name.ends_with(".mp4"))
            found.push_back(entry.path());
    }
    return found;
}

class ExitHook : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs X (scripts/with-services)";
        (void)vimlo::test::test_home(); // the exit hook records into the home's output folder
        m_output = vimlo::resolve_output_dir();
        fs::remove_all(m_output);
    }
    void TearDown() override { m_app.recorder().cancel(); }

    // Records `seconds` of the screen, and pauses at the end when asked.
    void record(double seconds, bool then_pause)
    {
        vimlo::SessionSettings settings { .capture = vimlo::CaptureSettings { .mode = "fullscreen" } };
        ASSERT_TRUE(m_app.recorder().start(settings, m_output).is_ok());
        m_recorded.began();
        ASSERT_EQ(vimlo::test::session_folders(m_output).size(), 1u);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        m_recorded.ended(); // the pause, or the exit
        if (then_pause) {
            ASSERT_TRUE(m_app.recorder().pause().is_ok());
        }
    }

    fs::path m_output;
    vimlo::test::RecordingApp m_app;
    vimlo::test::RecordedTime m_recorded;
};

struct HookCase {
    char const* name;
    vimlo::RunEvent event;
    bool paused;
    bool finishes;
};

class ExitHookEvents : public ExitHook, public testing::WithParamInterface<HookCase> { };

// The program that ends while a take runs or is paused (a window closed, a logout, a kill)
// keeps the take as a stop would; the ready event leaves it alone.
TEST_P(ExitHookEvents, FinishesTheTakeOnlyWhenTheProgramEnds)
{
    record(2.0, GetParam().paused);

    vimlo::on_run_event(m_app, GetParam().event);

    if (!GetParam().finishes) {
        EXPECT_EQ(vimlo::test::session_folders(m_output).size(), 1u);
        EXPECT_TRUE(recordings_in(m_output).empty());
        return;
    }
    EXPECT_TRUE(vimlo::test::session_folders(m_output).empty());
    EXPECT_EQ(vimlo::test::screen_grabbers(), std::vector<pid_t> {});
    auto const made = recordings_in(m_output);
    ASSERT_EQ(made.size(), 1u);
    vimlo::test::expect_video_holds_recorded_time(made[0], m_recorded);
    EXPECT_EQ(m_app.recorder().stop(m_output).error().text(), "녹화가 진행 중이 아닙니다.");
}

INSTANTIATE_TEST_SUITE_P(RunEvents, ExitHookEvents,
    testing::Values(HookCase { "exit_requested_while_recording", vimlo::RunEvent::ExitRequested, false, true },
        HookCase { "exit_while_paused", vimlo::RunEvent::Exit, true, true },
        HookCase { "ready", vimlo::RunEvent::Ready, false, false }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ExitHook, AnIdleRecorderIsLeftAsItIs)
{
    vimlo::on_run_event(m_app, vimlo::RunEvent::ExitRequested);
    vimlo::on_run_event(m_app, vimlo::RunEvent::Exit);
    EXPECT_TRUE(recordings_in(m_output).empty());
}

// With no time left for the assembly, the children are ended and the work folder stays whole,
// so that the next start makes the recording.
TEST_F(ExitHook, ATakeThatCannotBeFinishedInTimeStaysForTheNextStart)
{
    record(2.0, false);

    auto const exiting = Clock::now();
    vimlo::finish_session_on_exit(m_app.recorder(), m_output, 0ms);
    EXPECT_LT(Clock::now() - exiting, 5s);

    EXPECT_EQ(vimlo::test::screen_grabbers(), std::vector<pid_t> {});
    EXPECT_TRUE(recordings_in(m_output).empty());
    auto const folders = vimlo::test::session_folders(m_output);
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "seg-000.mp4"));

    auto const recovered = vimlo::recover_abandoned_sessions({ [this] { return m_output; }, vimlo::work_folder_registry_dir() });
    ASSERT_EQ(recovered.size(), 1u);
    vimlo::test::expect_video_holds_recorded_time(recovered[0], m_recorded);
}

} // namespace
