/*
 * Runs a function on the main thread and blocks the caller until it ran or the main thread was
 * closed. A call already on that thread runs it directly; from elsewhere it goes to the default
 * GLib context as a task. One mutex guards the closed and finished flags, and one condition
 * variable wakes the waiters.
 */
#include "shell/main_thread.h"

#include <glib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vimlo::shell {

namespace {

std::thread::id g_main_thread_id;

std::mutex g_mutex;
std::condition_variable g_changed;
bool g_closed = false; // guarded by g_mutex

// Shared by the waiter and the queued source, so a waiter released by closing can return while the
// source still holds the task.
struct Task {
    std::function<void()> work;
    bool finished { false }; // guarded by g_mutex
};

gboolean run_task(gpointer data)
{
    auto* task = static_cast<std::shared_ptr<Task>*>(data);
    bool closed;
    {
        std::lock_guard lock(g_mutex);
        closed = g_closed;
    }
    // The mutex is free here, so the work may itself call run_on_main.
    if (!closed)
        (*task)->work();
    {
        std::lock_guard lock(g_mutex);
        (*task)->finished = !closed;
    }
    g_changed.notify_all();
    return G_SOURCE_REMOVE;
}

void free_task(gpointer data)
{
    delete static_cast<std::shared_ptr<Task>*>(data);
}

} // namespace

void adopt_main_thread()
{
    g_main_thread_id = std::this_thread::get_id();
}

bool on_main_thread()
{
    return std::this_thread::get_id() == g_main_thread_id;
}

bool run_on_main(std::function<void()> work)
{
    if (on_main_thread()) {
        {
            std::lock_guard lock(g_mutex);
            if (g_closed)
                return false;
        }
        work();
        return true;
    }

    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    {
        std::lock_guard lock(g_mutex);
        if (g_closed)
            return false;
    }
    g_main_context_invoke_full(g_main_context_default(), G_PRIORITY_DEFAULT, run_task,
        new std::shared_ptr<Task>(task), free_task);

    std::unique_lock lock(g_mutex);
    g_changed.wait(lock, [&] { return task->finished || g_closed; });
    return task->finished;
}

void close_main_thread()
{
    {
        std::lock_guard lock(g_mutex);
        g_closed = true;
    }
    g_changed.notify_all();
}

} // namespace vimlo::shell
