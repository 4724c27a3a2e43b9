#pragma once

// Which entry appears in a folder first: a test that must act at the very moment a program
// makes a file (a copy begun, a join's list written) is told on a thread of its own, from the
// file system's own notice (inotify), so that it never misses a file that lives only a moment.

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

namespace vimlo::test {

class FirstEntryWatch {
public:
    // Calls `seen` once, on its own thread, when an entry whose name starts with `prefix` is
    // made in `folder` or moved into it; the folder is watched wherever it is renamed to.
    FirstEntryWatch(std::filesystem::path const& folder, std::string prefix, std::function<void()> seen);
    ~FirstEntryWatch();
    FirstEntryWatch(FirstEntryWatch const&) = delete;
    FirstEntryWatch& operator=(FirstEntryWatch const&) = delete;

    // Whether it has been told.
    bool seen() const { return m_seen; }

private:
    int m_fd;
    std::atomic<bool> m_seen { false };
    std::atomic<bool> m_ending { false };
    std::thread m_thread;
};

} // namespace vimlo::test
