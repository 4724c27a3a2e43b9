#include "app/app_hooks.h"
#include "support/recording_app.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::size_t entries_in(fs::path const& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] auto const& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

struct HookCase {
    char const* name;
    vimlo::RunEvent event;
    bool cancels;
};

class ExitHook : public testing::TestWithParam<HookCase> { };

// Closing the last window while a recording runs must not leave ffmpeg grabbing the screen
// or a work folder behind; the ready event must leave the recording alone.
TEST_P(ExitHook, CancelsARunningRecordingOnlyWhenTheProgramEnds)
{
    vimlo::test::TempDir output;
    vimlo::test::RecordingApp app;
    vimlo::SessionSettings settings { .capture = vimlo::CaptureSettings { .mode = "fullscreen" } };
    ASSERT_TRUE(app.recorder().start(settings, output.path()).is_ok());
    std::this_thread::sleep_for(500ms);
    ASSERT_EQ(entries_in(output.path()), 1u); // the session's work folder

    vimlo::on_run_event(app, GetParam().event);

    if (GetParam().cancels) {
        EXPECT_EQ(entries_in(output.path()), 0u);
        EXPECT_EQ(app.recorder().stop(output.path()).error().text(), "녹화가 진행 중이 아닙니다.");
    } else {
        EXPECT_EQ(entries_in(output.path()), 1u);
        app.recorder().cancel();
    }
}

INSTANTIATE_TEST_SUITE_P(RunEvents, ExitHook,
    testing::Values(HookCase { "exit_requested", vimlo::RunEvent::ExitRequested, true },
        HookCase { "exit", vimlo::RunEvent::Exit, true },
        HookCase { "ready", vimlo::RunEvent::Ready, false }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
