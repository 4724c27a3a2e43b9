#pragma once

// The one thread that runs the program's commands, one at a time, in the order they arrived.
// Global-shortcut presses and the exit hook queue behind whatever command is running, so they
// keep the order they would have on a single thread while the window loop stays responsive.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vimlo::shell {

class CommandThread {
public:
    CommandThread();
    ~CommandThread(); // finishes the queued work, then joins

    CommandThread(CommandThread const&) = delete;
    CommandThread& operator=(CommandThread const&) = delete;

    void post(std::function<void()> work);
    // True when nothing is queued or running.
    bool idle() const;

private:
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue; // guarded by m_mutex
    bool m_busy { false };                     // guarded by m_mutex
    bool m_stopping { false };                 // guarded by m_mutex
    std::thread m_thread;
};

} // namespace vimlo::shell
