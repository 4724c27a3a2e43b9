/*
 * Starts helper programs with posix_spawnp, either left running behind an object or run to the end
 * with their output collected. Once a child has been waited for, its pid may be given to another
 * process, so m_reaped records that and keeps later calls from signalling or waiting on it. The
 * destructor, wait() and interrupt() depend on that flag, which running() also sets when it finds
 * the child ended.
 */
#include "support/background_process.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vimlo::test {

namespace {

// The pointers lead into argv's own strings, so argv has to outlive the call. posix_spawnp returns
// its error number instead of setting errno, hence strerror(result).
pid_t spawn(std::vector<std::string>& argv, posix_spawn_file_actions_t const* actions)
{
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t pid = -1;
    if (int const result = posix_spawnp(&pid, argv[0].c_str(), actions, nullptr, pointers.data(), environ); result != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(result));
    return pid;
}

} // namespace

BackgroundProcess::BackgroundProcess(std::vector<std::string> argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    m_pid = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_reaped)
        return;
    kill(m_pid, SIGTERM);
    // 50 attempts with 100 ms between them give the program about 5 s to end after SIGTERM.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        usleep(100'000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

bool BackgroundProcess::running()
{
    if (m_reaped)
        return false;
    // With WNOHANG the answer is 0 while the child still runs and its pid once it has ended, which
    // also reaps it.
    auto const answer = waitpid(m_pid, nullptr, WNOHANG);
    m_reaped = answer == m_pid;
    return answer == 0;
}

void BackgroundProcess::wait()
{
    if (!m_reaped)
        waitpid(m_pid, nullptr, 0);
    m_reaped = true;
}

void BackgroundProcess::interrupt()
{
    if (!m_reaped)
        kill(m_pid, SIGINT);
    wait();
}

std::string run_and_read(std::vector<std::string> argv)
{
    int output[2];
    if (pipe(output) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t const pid = spawn(argv, &actions);
    posix_spawn_file_actions_destroy(&actions);
    // The read loop ends when no process holds the write end, so the parent has to close its own
    // copy first.
    close(output[1]);
    std::string text;
    char chunk[4096];
    for (ssize_t count; (count = read(output[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(count));
    close(output[0]);
    // Waiting comes after reading: a child that fills the pipe would block on its write and not
    // exit if the parent waited first.
    waitpid(pid, nullptr, 0);
    return text;
}

} // namespace vimlo::test
