/*
 * Runs programs for tests in three ways: with pipes to talk to while they run, for the exit status
 * alone, or for the collected output. The pipes are opened close-on-exec and the child gets its
 * ends through dup2, which clears that flag on the copies. The parent then closes the child's
 * ends, since end of file on a pipe depends on the last write end being closed.
 */
#include "support/child_process.h"

#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace vimlo::test {

namespace {

// The result points into argv's strings, so argv must stay alive and unchanged until the spawn has
// returned.
std::vector<char*> argv_pointers(std::vector<std::string>& argv)
{
    std::vector<char*> pointers;
    for (auto& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    return pointers;
}

}

ChildProcess::ChildProcess(std::vector<std::string> argv)
{
    int in[2], out[2];
    // Without O_CLOEXEC, a program started later would inherit this child's input pipe and hold it
    // open, and closing m_stdin would no longer tell the child that its input has ended.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    auto pointers = argv_pointers(argv);
    int status = posix_spawnp(&m_pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_stdin = in[1];
    m_stdout = out[0];
    // A constructor that throws gets no destructor call, so the two remaining ends are closed
    // here.
    if (status != 0) {
        close(m_stdin);
        close(m_stdout);
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

ChildProcess::~ChildProcess()
{
    close(m_stdin);
    close(m_stdout);
    // The closed input is the request to end. 500 rounds of 10 ms make up the 5 s before SIGKILL.
    for (int i = 0; i < 500; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
}

std::string ChildProcess::read_line()
{
    std::string line;
    char byte;
    // Reading byte by byte takes nothing beyond the line break out of the pipe, so the next call
    // starts at the next line. An empty line and the end of the output both give an empty string.
    while (read(m_stdout, &byte, 1) == 1 && byte != '\n')
        line += byte;
    return line;
}

int run_program(std::vector<std::string> argv)
{
    auto pointers = argv_pointers(argv);
    pid_t pid;
    if (posix_spawnp(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit status and also counts as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace vimlo::test

namespace vimlo::test {

std::string program_output(std::vector<std::string> argv)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // Both streams share one pipe, so their text arrives in the order it was written.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    auto pointers = argv_pointers(argv);
    pid_t pid;
    int status = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    // A program that could not start leaves the text empty, and there is no child to wait for.
    if (status == 0) {
        char buffer[4096];
        ssize_t got;
        while ((got = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, std::size_t(got));
        waitpid(pid, nullptr, 0);
    }
    close(out[0]);
    return text;
}

std::filesystem::path this_test_program()
{
    auto const path = platform::current_executable_path();
    return path ? *path : std::filesystem::path();
}

} // namespace vimlo::test
