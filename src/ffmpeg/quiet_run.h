#pragma once

#include "lib/result.h"
#include "platform/process.h"

#include <chrono>
#include <optional>

namespace vimlo {

// Runs a command to its end with all three streams connected to nothing and answers how it
// ended. Any failure to start it, a missing program included, is an I/O error. Under a
// ChildRunDeadline of this thread a child still running at the deadline is ended, and a run
// asked for after it is not started; both answer the timed-out error.
[[nodiscard]] Result<platform::ExitStatus> run_quietly(platform::Command);

// While it lives, the children that run_quietly runs on this thread must be done by `at` (the
// earlier of this and an enclosing deadline): a recording finished while the program exits
// has only the moments a logout gives, and what a child has not made by then is made again
// from the work folder at the next start.
class ChildRunDeadline {
public:
    explicit ChildRunDeadline(std::chrono::steady_clock::time_point at);
    ~ChildRunDeadline();
    ChildRunDeadline(ChildRunDeadline const&) = delete;
    ChildRunDeadline& operator=(ChildRunDeadline const&) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point> m_enclosing;
};

// Whether this thread runs under a deadline that has passed.
[[nodiscard]] bool child_run_deadline_passed();

// The error of work left undone because its deadline passed.
[[nodiscard]] AppError deadline_passed_error();

} // namespace vimlo
