#include "platform/process.h"

#include "platform/own_folder.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <variant>

namespace vimlo::platform {
namespace {

using namespace std::chrono_literals;

ChildProcess spawned(Command& command)
{
    auto result = command.spawn();
    if (auto* error = std::get_if<SpawnError>(&result))
        throw std::runtime_error("spawn failed: " + error->to_io().text());
    return std::move(std::get<ChildProcess>(result));
}

TEST(Process, EveryArgumentReachesTheChildWhole)
{
    std::vector<std::string> const arguments {
        "plain", "with space", "it's", "\"quoted\"", "", "녹화 파일.mp4", "a\\b", "$HOME", "*", "semi;colon", "tab\there",
    };
    Command command("printf");
    command.arg("%s\\n---\\n").args(arguments).set_stdout(Stdio::pipe());
    auto outcome = command.output();
    auto& output = std::get<Output>(outcome);
    std::string expected;
    for (auto const& argument : arguments)
        expected += argument + "\n---\n";
    EXPECT_EQ(output.stdout_bytes, expected);
    EXPECT_TRUE(output.status.value().success());
}

struct StartCase {
    char const* what;
    std::string program; // relative to a fresh folder when it holds a slash
    bool not_found;
};

class StartFailure : public testing::TestWithParam<StartCase> { };

TEST_P(StartFailure, TellsAMissingProgramFromOtherFailures)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "not-executable") << "#!/bin/sh\n";
    std::string program = GetParam().program;
    if (program.find('/') != std::string::npos)
        program = (folder.path() / program.substr(2)).string();
    auto result = Command(program).spawn();
    ASSERT_TRUE(std::holds_alternative<SpawnError>(result));
    EXPECT_EQ(std::get<SpawnError>(result).program_not_found(), GetParam().not_found);
}

INSTANTIATE_TEST_SUITE_P(Programs, StartFailure,
    testing::Values(StartCase { "absent path", "./absent", true },
        StartCase { "absent from the search path", "vimlo-no-such-program", true },
        StartCase { "not executable", "./not-executable", false }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(Process, ReadsBothStreamsOfAChildThatFloodsThem)
{
    // Far more than a pipe holds, on both streams at once.
    Command command("sh");
    command.args({ "-c", "head -c 3000000 /dev/zero; head -c 3000000 /dev/zero >&2; echo end >&2; exit 7" });
    command.set_stdout(Stdio::pipe()).set_stderr(Stdio::pipe());
    auto outcome = command.output();
    auto& output = std::get<Output>(outcome);
    EXPECT_EQ(output.stdout_bytes.size(), 3000000u);
    EXPECT_EQ(output.stderr_bytes.size(), 3000004u);
    EXPECT_EQ(output.status.value(), (ExitStatus { 7, false }));
}

TEST(Process, AChildThatIgnoresItsInputIsKilledAfterTheDeadline)
{
    Command command("sh");
    command.args({ "-c", "trap '' TERM; read line; sleep 30" }).set_stdin(Stdio::pipe());
    auto child = spawned(command);
    ASSERT_TRUE(child.write_stdin("q\n").is_ok());
    child.close_stdin();
    auto early = child.wait_for(300ms, 50ms);
    ASSERT_TRUE(early.is_ok());
    EXPECT_FALSE(early.value().has_value());
    child.kill();
    auto status = child.wait();
    ASSERT_TRUE(status.is_ok());
    EXPECT_TRUE(status.value().signalled);
}

// The state letter /proc gives a process (R, S, Z, ...), or nullopt once no process has the id.
std::optional<char> process_state(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return std::nullopt;
    auto const name_end = line.rfind(')');
    if (name_end == std::string::npos || name_end + 2 >= line.size())
        return std::nullopt;
    return line[name_end + 2];
}

// A program that tells its own process id, then runs until it is ended.
struct ToldProgram {
    ChildProcess child;
    pid_t pid;
};

ToldProgram started_telling_its_id()
{
    Command command("sh");
    command.args({ "-c", "echo $$; exec sleep 30" }).set_stdout(Stdio::pipe());
    auto child = spawned(command);
    LineReader lines(child.take_stdout());
    auto const line = lines.next_line();
    if (!line)
        throw std::runtime_error("the program told no process id");
    return ToldProgram { std::move(child), std::stoi(*line) };
}

struct WaitCase {
    char const* what;
    std::function<Result<ExitStatus>(ChildProcess&)> wait;
};

class KilledChild : public testing::TestWithParam<WaitCase> { };

// A killed program is gone, not merely on its way, when the wait answers: it holds no file
// anyone then looks for. Ids are handed out in turn, so the one it had is not taken again
// before the check.
TEST_P(KilledChild, IsGoneWhenItsWaitAnswers)
{
    auto program = started_telling_its_id();
    program.child.kill();
    auto status = GetParam().wait(program.child);
    ASSERT_TRUE(status.is_ok()) << status.error().text();
    EXPECT_EQ(status.value(), (ExitStatus { 128 + SIGKILL, true }));
    EXPECT_EQ(process_state(program.pid), std::nullopt) << "sleep " << program.pid << " outlived its wait";
}

// The keeper between this process and the program (the child's pid) stopped, as a debugger
// stops it: it cannot answer the kill, yet the wait neither hangs nor answers before the program
// has ended. Left to whoever adopts it, the program may still show as a zombie then, which
// holds nothing.
TEST_P(KilledChild, WhoseKeeperIsStoppedHasEndedWhenItsWaitAnswers)
{
    auto program = started_telling_its_id();
    ASSERT_EQ(::kill(program.child.pid(), SIGSTOP), 0);
    program.child.kill();
    auto status = GetParam().wait(program.child);
    ASSERT_TRUE(status.is_ok()) << status.error().text();
    EXPECT_EQ(status.value(), (ExitStatus { 128 + SIGKILL, true }));
    auto const state = process_state(program.pid);
    EXPECT_TRUE(!state || *state == 'Z') << "sleep " << program.pid << " is in state " << *state;
}

INSTANTIATE_TEST_SUITE_P(Waits, KilledChild,
    testing::Values(WaitCase { "wait", [](ChildProcess& child) { return child.wait(); } },
        // Through try_wait, which it asks in turn.
        WaitCase { "wait for",
            [](ChildProcess& child) -> Result<ExitStatus> {
                auto status = VIMLO_TRY(child.wait_for(30s, 5ms));
                if (!status)
                    return AppError::message("still running after 30 s");
                return *status;
            } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// A capture must not outlive the program that started it, however the program ends.
TEST(Process, AChildEndsWhenTheProcessThatStartedItIsKilled)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t const starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(fds[0]);
        auto result = Command("sleep").arg("300").spawn();
        pid_t const child = std::holds_alternative<ChildProcess>(result) ? std::get<ChildProcess>(result).pid() : -1;
        [[maybe_unused]] auto const written = ::write(fds[1], &child, sizeof child);
        ::pause(); // until killed, as a crashed program would be
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(fds[0]);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(starter, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);

    // The orphan is collected by whoever adopts it; it is gone once a signal cannot reach it
    // or it shows as a zombie.
    auto const gone = [child] {
        auto const state = process_state(child);
        return !state || *state == 'Z';
    };
    for (int i = 0; i < 100 && !gone(); ++i)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(gone()) << "sleep " << child << " outlived the process that started it";
    ::kill(child, SIGKILL);
}

// The program dies with many threads, as the real one does (GTK, WebKit, the workers): its
// ffmpeg is asked to end once and finishes its file, index and all.
TEST(Process, AChildOfAManyThreadedProcessThatIsKilledFinishesItsFile)
{
    test::TempDir folder;
    auto const video = folder.path() / "capture.mp4";
    auto const log = folder.path() / "capture.log";
    // The orphans come to this process, which can then wait for them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t const starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        ::close(fds[0]);
        for (int i = 0; i < 64; ++i)
            std::thread([] {
                for (;;)
                    ::pause();
            }).detach();
        Command command("ffmpeg");
        command.args({ "-y", "-hide_banner", "-re", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-c:v",
            "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", video.string() });
        auto log_file = create_truncated(log);
        if (log_file.is_ok())
            command.set_stderr(Stdio::file(log_file.release_value()));
        auto result = command.spawn();
        pid_t const child = std::holds_alternative<ChildProcess>(result) ? std::get<ChildProcess>(result).pid() : -1;
        std::this_thread::sleep_for(1500ms);
        [[maybe_unused]] auto const written = ::write(fds[1], &child, sizeof child);
        ::pause(); // until killed, as a crashed program would be
        ::_exit(0);
    }
    ::close(fds[1]);
    pid_t child = -1;
    ASSERT_EQ(::read(fds[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(fds[0]);
    ASSERT_GT(child, 0);
    ASSERT_EQ(::kill(starter, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);

    bool ended = false;
    for (int i = 0; i < 400 && !ended; ++i) {
        ended = ::waitpid(child, &status, WNOHANG) == child;
        if (!ended)
            std::this_thread::sleep_for(50ms);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    if (!ended)
        ::kill(child, SIGKILL);
    ASSERT_TRUE(ended) << "ffmpeg did not end after its starter died";
    auto const text = test::read_bytes(log);
    EXPECT_EQ(text.find("hard exiting"), std::string::npos) << text;
    EXPECT_NE(text.find("received signal 15"), std::string::npos) << text;
    // Its index is written: the file is readable and as long as the time it recorded.
    EXPECT_GT(test::duration_of(test::probe_media(video)), 0.5);
}

// A child is started for the process, not for the thread that happened to start it.
TEST(Process, AChildOutlivesTheThreadThatStartedIt)
{
    std::optional<ChildProcess> child;
    std::thread([&] {
        Command command("sleep");
        command.arg("30");
        child = spawned(command);
    }).join();
    std::this_thread::sleep_for(500ms);
    auto status = child->try_wait();
    ASSERT_TRUE(status.is_ok());
    EXPECT_FALSE(status.value().has_value()) << "ended with " << status.value()->code;
    child->kill();
    (void)child->wait();
}

TEST(Process, WritingToAChildThatHasEndedIsAnErrorNotTheEndOfThisProcess)
{
    Command command("true");
    command.set_stdin(Stdio::pipe());
    auto child = spawned(command);
    ASSERT_TRUE(child.wait().is_ok());
    auto written = child.write_stdin(std::string(1 << 20, 'q'));
    EXPECT_TRUE(written.is_error());
}

TEST(Process, StandardErrorGoesToTheGivenFile)
{
    test::TempDir folder;
    auto const log = folder.path() / "it's a log.txt";
    auto file = create_truncated(log);
    ASSERT_TRUE(file.is_ok());
    Command command("sh");
    command.args({ "-c", "echo one >&2; echo two >&2" }).set_stderr(Stdio::file(file.release_value()));
    auto child = spawned(command);
    ASSERT_TRUE(child.wait().value().success());
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "one\ntwo\n");
}

// A child handed a path through a folder this process holds reads and writes that folder, even
// once it has been moved away and a link to another folder put under its name; a descriptor
// that no argument names is not handed on.
TEST(Process, APathThroughAHeldFolderReachesThatFolderInTheChild)
{
    test::TempDir root;
    auto const work = root.path() / "work";
    auto const elsewhere = root.path() / "elsewhere";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(elsewhere);
    std::ofstream(work / "list.txt") << "ours";
    std::ofstream(elsewhere / "list.txt") << "theirs";
    auto held = OwnFolder::open(work);
    ASSERT_TRUE(held.is_ok() && held.value());
    auto const other = open_folder_handle(elsewhere);
    ASSERT_TRUE(other.is_ok());
    std::filesystem::rename(work, root.path() / "moved");
    std::filesystem::create_directory_symlink(elsewhere, work);

    Command command("sh");
    command
        .args({ "-c", "cat \"$1\"; echo made > \"$2\"; test -e /proc/self/fd/$3 && echo handed; true", "sh",
            held.value()->held_path("list.txt").string(), held.value()->held_path("made.txt").string(),
            std::to_string(other.value().fd()) })
        .set_stdout(Stdio::pipe());
    auto outcome = command.output();
    auto& output = std::get<Output>(outcome);
    EXPECT_TRUE(output.status.value().success());
    EXPECT_EQ(output.stdout_bytes, "ours") << "read in the folder held, and no other descriptor handed on";
    EXPECT_TRUE(std::filesystem::exists(root.path() / "moved" / "made.txt"));
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "made.txt")) << "nothing written through the link";
}

TEST(Process, LinesComeWithoutTheirLineFeedAndALastUnendedLineCounts)
{
    Command command("printf");
    command.arg("a\\r\\n\\nlong %08000d\\nlast").arg("0").set_stdout(Stdio::pipe());
    auto child = spawned(command);
    LineReader reader(child.take_stdout());
    std::vector<std::string> lines;
    while (auto line = reader.next_line())
        lines.push_back(*line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "a\r");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2].size(), 8005u);
    EXPECT_EQ(lines[3], "last");
    EXPECT_TRUE(child.wait().value().success());
}

} // namespace
} // namespace vimlo::platform

namespace vimlo::platform {
namespace {

// A process may end while the scan reads the list of its open files: it is passed over, and
// the holder of a file in the folder is still seen. A process with thousands of files open
// keeps the scan in its list long enough for its end to fall there.
TEST(FilesOpenIn, AreSeenWhileAProcessEndsInTheMiddleOfTheScan)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "seg-000.mp4") << "being written";
    Command holder("sh");
    holder.args({ "-c", "exec 3<\"$1\"; echo held; exec sleep 30", "holder", (folder.path() / "seg-000.mp4").string() });
    holder.set_stdout(Stdio::pipe());
    auto held = spawned(holder);
    // Every scan is to see the holder, the first one too.
    ASSERT_EQ(LineReader(held.take_stdout()).next_line(), "held");

    std::atomic<bool> scanning { true };
    std::atomic<int> scans { 0 };
    std::atomic<int> seen { 0 };
    std::string broke;
    std::thread scanner([&] {
        while (scanning) {
            try {
                seen += any_process_has_files_open_in(folder.path()) ? 1 : 0;
            } catch (std::exception const& error) {
                broke = error.what();
            }
            ++scans;
        }
    });
    for (int round = 0; round < 5 && broke.empty(); ++round) {
        Command many("bash");
        many.args({ "-c", "ulimit -n 8192; for i in {10..4000}; do eval \"exec $i</dev/null\"; done; echo ready; exec sleep 30" });
        many.set_stdout(Stdio::pipe());
        auto busy = spawned(many);
        auto const ready = busy.take_stdout();
        char c = 0;
        while (::read(ready.fd(), &c, 1) == 1 && c != '\n') {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * round + 20));
        busy.kill();
        (void)busy.wait();
        std::this_thread::sleep_for(50ms);
    }
    scanning = false;
    scanner.join();
    held.kill();
    (void)held.wait();

    EXPECT_EQ(broke, "") << "the scan broke off";
    EXPECT_GT(scans.load(), 0);
    EXPECT_EQ(seen.load(), scans.load());
    EXPECT_FALSE(any_process_has_files_open_in(folder.path())) << "once the holder has gone";
}

} // namespace
} // namespace vimlo::platform
