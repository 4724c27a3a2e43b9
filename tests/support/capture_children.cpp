/*
 * Finds ffmpeg processes by walking /proc from an ancestor downwards, and waits for a capture's
 * file to hold enough video. The walk takes child pids from the kernel's per-thread lists and then
 * reads the command line behind each pid. Processes may end at any step of this, so a vanished one
 * yields an empty list or an empty string instead of an error.
 */
#include "support/capture_children.h"

#include "support/media.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vimlo::test {

namespace {

// Every thread's children: a child belongs to the thread that started it.
std::vector<pid_t> children_of(pid_t parent)
{
    std::vector<pid_t> found;
    std::error_code ignored;
    std::string const folder = "/proc/" + std::to_string(parent) + "/task/";
    // Given an error code, the iterator starts out at its end when the folder cannot be opened, as
    // for a process that has gone.
    for (auto const& task : std::filesystem::directory_iterator(folder, ignored)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;)
            found.push_back(child);
    }
    return found;
}

} // namespace

std::string process_command_line(std::filesystem::path const& proc_entry)
{
    // Read with the system's calls: a stream's buffer throws when the process ends between the
    // open and the read, and the watchers that ask here run on threads of their own.
    int const fd = ::open((proc_entry / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t const got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            // A failed read drops what came before it, so callers don't mistake half a command
            // line for a whole one.
            if (got < 0)
                text.clear();
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

std::vector<pid_t> screen_grabbers(pid_t ancestor) { return ffmpeg_processes_with("x11grab", ancestor); }

std::vector<pid_t> ffmpeg_processes_with(std::string_view argument, pid_t ancestor)
{
    std::vector<pid_t> found;
    // Pids whose children are still to be listed. The ancestor itself is not tested, just what
    // lies below it.
    std::vector<pid_t> todo { ancestor > 0 ? ancestor : ::getpid() };
    while (!todo.empty()) {
        pid_t const current = todo.back();
        todo.pop_back();
        for (pid_t child : children_of(current)) {
            todo.push_back(child);
            std::string const command = process_command_line("/proc/" + std::to_string(child));
            // The text starts with the program name, so both a bare "ffmpeg" and a path such as
            // "/usr/bin/ffmpeg" match.
            if (command.starts_with("ffmpeg") || command.find("/ffmpeg") != std::string::npos)
                if (command.find(argument) != std::string::npos)
                    found.push_back(child);
        }
    }
    return found;
}

bool wait_until_written(std::filesystem::path const& segment, double seconds, std::chrono::seconds deadline)
{
    auto const end = std::chrono::steady_clock::now() + deadline;
    // The file is probed anew in each round because it is still growing. The deadline is checked
    // after the probe, so even a deadline of zero gets one look.
    while (duration_of(probe_media(segment)) < seconds) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

} // namespace vimlo::test
