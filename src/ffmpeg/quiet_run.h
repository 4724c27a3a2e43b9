#pragma once

#include "lib/result.h"
#include "platform/process.h"

#include <atomic>
#include <chrono>
#include <optional>

namespace vimlo {

// Runs a command to its end with all three streams connected to nothing and answers how it
// ended. Any failure to start it, a missing program included, is an I/O error. Under a
// ChildRunDeadline of this thread a child still running at the deadline is ended, and a run
// asked for after it is not started; both answer the timed-out error.
[[nodiscard]] Result<platform::ExitStatus> run_quietly(platform::Command);

// Runs a command as Command::output() does, its piped streams read to their end, under this
// thread's deadline and cutoff as run_quietly: a child still running when it passes is ended,
// and a run asked for after it is not started; both answer the timed-out error. A failure to
// start the command is an I/O error.
[[nodiscard]] Result<platform::Output> run_for_output(platform::Command);

// While it lives, the children that run_quietly and run_for_output run on this thread must be
// done by `at` (the earlier of this and an enclosing deadline): a recording finished while the
// program exits has only the moments a logout gives, and what a child has not made by then is
// made again from the work folder at the next start.
class ChildRunDeadline {
public:
    explicit ChildRunDeadline(std::chrono::steady_clock::time_point at);
    ~ChildRunDeadline();
    ChildRunDeadline(ChildRunDeadline const&) = delete;
    ChildRunDeadline& operator=(ChildRunDeadline const&) = delete;

private:
    std::optional<std::chrono::steady_clock::time_point> m_enclosing;
};

// A deadline for the child runs of a thread that another thread sets when it must: the exit
// of the program cutting short a pass that runs in the background. Until it is set, nothing
// is cut.
class ChildRunCutoff {
public:
    // The earliest time given holds.
    void cut_at(std::chrono::steady_clock::time_point);
    [[nodiscard]] std::optional<std::chrono::steady_clock::time_point> at() const;

private:
    std::atomic<std::chrono::steady_clock::rep> m_at { std::chrono::steady_clock::time_point::max().time_since_epoch().count() };
};

// While it lives, the children that run_quietly and run_for_output run on this thread are ended
// at the cutoff's time too, from the moment it is set, however far into their run they are.
class ChildRunCutoffScope {
public:
    explicit ChildRunCutoffScope(ChildRunCutoff const&);
    ~ChildRunCutoffScope();
    ChildRunCutoffScope(ChildRunCutoffScope const&) = delete;
    ChildRunCutoffScope& operator=(ChildRunCutoffScope const&) = delete;

private:
    ChildRunCutoff const* m_enclosing;
};

// Whether this thread runs under a deadline (or a cutoff) that has passed.
[[nodiscard]] bool child_run_deadline_passed();

// The error of work left undone because its deadline passed.
[[nodiscard]] AppError deadline_passed_error();

} // namespace vimlo
