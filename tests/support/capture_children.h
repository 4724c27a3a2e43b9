#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace vimlo::test {

// The screen-grabbing ffmpeg processes below `ancestor` (this process when not given), at any
// depth: each child runs under a keeper process of its own.
std::vector<pid_t> screen_grabbers(pid_t ancestor = 0);

// The arguments a process was started with, each ended by a NUL byte, as /proc/<pid>/cmdline
// gives them; empty for a process that has gone, even one that goes while it is read.
std::string process_command_line(std::filesystem::path const& proc_entry);

// The ffmpeg processes below `ancestor` (this process when not given) whose arguments hold
// `argument` as one of them or inside one.
std::vector<pid_t> ffmpeg_processes_with(std::string_view argument, pid_t ancestor = 0);

// Waits until the segment a capture writes holds at least `seconds` of video that a reader can
// play now (its fragments on disk), or the deadline has passed; whether it did. A loaded machine
// starts a capture slowly, so tests wait for what was written rather than for a time.
bool wait_until_written(std::filesystem::path const& segment, double seconds,
    std::chrono::seconds deadline = std::chrono::seconds(60));

} // namespace vimlo::test
