/*
 * Runs posted functions one at a time on a single thread, in the order they were queued. post()
 * and the destructor change the state under the mutex and then wake run(); destruction waits until
 * the queue is empty.
 */
#include "shell/command_thread.h"

#include <pthread.h>

namespace vimlo::shell {

CommandThread::CommandThread()
    : m_thread([this] { run(); })
{
    pthread_setname_np(m_thread.native_handle(), "vimlo-commands");
}

CommandThread::~CommandThread()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CommandThread::post(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_wake.notify_all();
}

bool CommandThread::idle() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.empty() && !m_busy;
}

void CommandThread::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and everything queued has run
        auto work = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        // Released while the work runs, so the work itself may call post() or idle() without
        // deadlock.
        lock.unlock();
        work();
        lock.lock();
        m_busy = false;
    }
}

} // namespace vimlo::shell
