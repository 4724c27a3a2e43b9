#include "ffmpeg/quiet_run.h"

#include "support/fake_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Whether any process on the machine runs with exactly this argument.
bool some_process_has_argument(std::string const& wanted)
{
    std::error_code error;
    for (auto const& process : fs::directory_iterator("/proc", error)) {
        std::ifstream file(process.path() / "cmdline", std::ios::binary);
        std::string argument;
        while (std::getline(file, argument, '\0')) {
            if (argument == wanted)
                return true;
        }
    }
    return false;
}

// The program under its keeper is killed by the kernel once the keeper has gone, a moment
// after the run has reaped the keeper; it is given that moment.
bool some_process_keeps_argument(std::string const& wanted)
{
    auto const until = Clock::now() + 2s;
    while (some_process_has_argument(wanted)) {
        if (Clock::now() >= until)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

struct DeadlineCase {
    char const* what;
    std::chrono::milliseconds deadline_in; // from the run's start
    std::string script;                     // run by /bin/sh, with the marker file as $1
    bool answers_timed_out;
    bool marker_written;
};

class RunUnderDeadline : public testing::TestWithParam<DeadlineCase> { };

// A child that is still running at its thread's deadline is ended there, and one asked for
// after it never starts; either answers the timed-out error. One that ends in time answers
// how it ended.
TEST_P(RunUnderDeadline, EndsWhatOutlivesTheDeadline)
{
    test::TempDir folder;
    auto const marker = folder.path() / "written";
    auto const script = test::write_script(folder.path(), "child", GetParam().script);
    platform::Command command(script);
    command.arg(marker.string());

    auto const started = Clock::now();
    Result<platform::ExitStatus> status = [&] {
        ChildRunDeadline const deadline(started + GetParam().deadline_in);
        return run_quietly(std::move(command));
    }();
    auto const took = Clock::now() - started;

    if (GetParam().answers_timed_out) {
        ASSERT_TRUE(status.is_error());
        EXPECT_EQ(status.error(), deadline_passed_error());
        EXPECT_LT(took, GetParam().deadline_in + 2s) << "ended at the deadline, not at its own end";
    } else {
        ASSERT_TRUE(status.is_ok()) << status.error().text();
        EXPECT_TRUE(status.value().success());
    }
    EXPECT_EQ(fs::exists(marker), GetParam().marker_written);
    EXPECT_FALSE(some_process_keeps_argument(marker.string())) << "nothing of the child is left running";
    EXPECT_FALSE(child_run_deadline_passed()) << "the deadline goes with its scope";
}

INSTANTIATE_TEST_SUITE_P(Children, RunUnderDeadline,
    testing::Values(DeadlineCase { "ends in time", 5000ms, "touch \"$1\"", false, true },
        DeadlineCase { "outlives the deadline", 300ms, "while :; do sleep 0.1; done; touch \"$1\"", true, false },
        DeadlineCase { "asked for after the deadline", -1ms, "touch \"$1\"", true, false }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// The same for a child whose streams are read: what outlives the deadline is ended there, and
// what ends in time answers what it wrote.
TEST_P(RunUnderDeadline, EndsWhatOutlivesTheDeadlineWhileItsOutputIsRead)
{
    test::TempDir folder;
    auto const marker = folder.path() / "written";
    auto const script = test::write_script(folder.path(), "child", "echo said; echo told >&2; " + GetParam().script);
    platform::Command command(script);
    command.arg(marker.string());
    command.set_stdout(platform::Stdio::pipe());
    command.set_stderr(platform::Stdio::pipe());

    auto const started = Clock::now();
    auto output = [&] {
        ChildRunDeadline const deadline(started + GetParam().deadline_in);
        return run_for_output(std::move(command));
    }();
    auto const took = Clock::now() - started;

    if (GetParam().answers_timed_out) {
        ASSERT_TRUE(output.is_error());
        EXPECT_EQ(output.error(), deadline_passed_error());
        EXPECT_LT(took, GetParam().deadline_in + 2s) << "ended at the deadline, not at its own end";
    } else {
        ASSERT_TRUE(output.is_ok()) << output.error().text();
        ASSERT_TRUE(output.value().status.is_ok());
        EXPECT_TRUE(output.value().status.value().success());
        EXPECT_EQ(output.value().stdout_bytes, "said\n");
        EXPECT_EQ(output.value().stderr_bytes, "told\n");
    }
    EXPECT_EQ(fs::exists(marker), GetParam().marker_written);
    EXPECT_FALSE(some_process_keeps_argument(marker.string())) << "nothing of the child is left running";
}

// The exit sets the cutoff of a pass from another thread while the pass's child runs and writes.
TEST(ChildRunCutoff, EndsAChildWhoseOutputIsReadWhenSetMeanwhile)
{
    test::TempDir folder;
    auto const marker = folder.path() / "written";
    auto const script = test::write_script(folder.path(), "child", "while :; do echo more; sleep 0.1; done; touch \"$1\"");
    platform::Command command(script);
    command.arg(marker.string());
    command.set_stdout(platform::Stdio::pipe());
    ChildRunCutoff cutoff;
    std::thread exit([&cutoff] {
        std::this_thread::sleep_for(300ms);
        cutoff.cut_at(Clock::now());
    });

    auto const started = Clock::now();
    auto const output = [&] {
        ChildRunCutoffScope const scope(cutoff);
        return run_for_output(std::move(command));
    }();
    exit.join();

    ASSERT_TRUE(output.is_error());
    EXPECT_EQ(output.error(), deadline_passed_error());
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_FALSE(fs::exists(marker));
    EXPECT_FALSE(some_process_keeps_argument(marker.string())) << "nothing of the child is left running";
}

TEST(ChildRunDeadline, AnInnerDeadlineCannotPutOffAnOuterOne)
{
    ChildRunDeadline const outer(Clock::now() - 1ms);
    {
        ChildRunDeadline const inner(Clock::now() + 1h);
        EXPECT_TRUE(child_run_deadline_passed());
    }
    EXPECT_TRUE(child_run_deadline_passed());
}

TEST(ChildRunDeadline, WithoutOneAChildRunsToItsEnd)
{
    test::TempDir folder;
    auto const script = test::write_script(folder.path(), "child", "sleep 0.5; exit 3");
    auto const status = run_quietly(platform::Command(script));
    ASSERT_TRUE(status.is_ok());
    EXPECT_EQ(status.value().code, 3);
}

} // namespace
} // namespace vimlo
