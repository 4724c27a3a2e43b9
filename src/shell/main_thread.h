#pragma once

// Hands work from other threads to the GTK main thread and waits for it. Window operations and
// events must run there; a command on the command thread calls through here and goes on only
// when the main thread has carried the work out. Once the event loop has ended nothing more is
// run and every waiter is released at once, so a late command cannot hang the exit.

#include <functional>
#include <optional>
#include <type_traits>

namespace vimlo::shell {

// Call once on the main thread before any other thread is started.
void adopt_main_thread();
bool on_main_thread();

// Runs work on the main thread (directly when already on it) and waits until it ran.
// Returns false when it did not run because the event loop has ended.
bool run_on_main(std::function<void()> work);

// From now on run_on_main runs nothing and returns false; pending waiters are released.
void close_main_thread();

template<typename F>
auto call_on_main(F&& work) -> std::optional<std::invoke_result_t<F>>
{
    std::optional<std::invoke_result_t<F>> result;
    if (!run_on_main([&] { result.emplace(work()); }))
        return std::nullopt;
    return result;
}

} // namespace vimlo::shell
