#include "support/capture_children.h"

#include "support/media.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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
    for (auto const& task : std::filesystem::directory_iterator(folder, ignored)) {
        std::ifstream list(task.path() / "children");
        for (pid_t child; list >> child;)
            found.push_back(child);
    }
    return found;
}

} // namespace

std::vector<pid_t> screen_grabbers(pid_t ancestor) { return ffmpeg_processes_with("x11grab", ancestor); }

std::vector<pid_t> ffmpeg_processes_with(std::string_view argument, pid_t ancestor)
{
    std::vector<pid_t> found;
    std::vector<pid_t> todo { ancestor > 0 ? ancestor : ::getpid() };
    while (!todo.empty()) {
        pid_t const current = todo.back();
        todo.pop_back();
        for (pid_t child : children_of(current)) {
            todo.push_back(child);
            std::ifstream file("/proc/" + std::to_string(child) + "/cmdline");
            std::string const command { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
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
    while (duration_of(probe_media(segment)) < seconds) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

} // namespace vimlo::test
