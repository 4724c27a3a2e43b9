#include "ffmpeg/quiet_run.h"

#include <algorithm>
#include <system_error>
#include <variant>

namespace vimlo {

namespace {

using Clock = std::chrono::steady_clock;

thread_local std::optional<Clock::time_point> t_deadline;
thread_local ChildRunCutoff const* t_cutoff = nullptr;

constexpr auto deadline_poll_interval = std::chrono::milliseconds(20);
// How long a run under a cutoff not yet set waits before it looks at the cutoff again.
constexpr auto cutoff_poll_interval = std::chrono::milliseconds(100);

// The earlier of this thread's deadline and its cutoff's, as they stand now.
std::optional<Clock::time_point> effective_deadline()
{
    auto deadline = t_deadline;
    if (auto const cut = t_cutoff ? t_cutoff->at() : std::nullopt)
        deadline = deadline ? std::min(*deadline, *cut) : *cut;
    return deadline;
}

} // namespace

void ChildRunCutoff::cut_at(Clock::time_point at)
{
    auto const wanted = at.time_since_epoch().count();
    auto current = m_at.load();
    while (wanted < current && !m_at.compare_exchange_weak(current, wanted)) {
    }
}

std::optional<Clock::time_point> ChildRunCutoff::at() const
{
    auto const at = Clock::time_point(Clock::duration(m_at.load()));
    if (at == Clock::time_point::max())
        return std::nullopt;
    return at;
}

ChildRunCutoffScope::ChildRunCutoffScope(ChildRunCutoff const& cutoff)
    : m_enclosing(t_cutoff)
{
    t_cutoff = &cutoff;
}

ChildRunCutoffScope::~ChildRunCutoffScope()
{
    t_cutoff = m_enclosing;
}

ChildRunDeadline::ChildRunDeadline(Clock::time_point at)
    : m_enclosing(t_deadline)
{
    t_deadline = m_enclosing ? std::min(*m_enclosing, at) : at;
}

ChildRunDeadline::~ChildRunDeadline()
{
    t_deadline = m_enclosing;
}

bool child_run_deadline_passed()
{
    auto const deadline = effective_deadline();
    return deadline && Clock::now() >= *deadline;
}

AppError deadline_passed_error()
{
    return AppError::io(static_cast<int>(std::errc::timed_out));
}

Result<platform::ExitStatus> run_quietly(platform::Command command)
{
    if (child_run_deadline_passed())
        return deadline_passed_error();
    command.set_stdin(platform::Stdio::null());
    command.set_stdout(platform::Stdio::null());
    command.set_stderr(platform::Stdio::null());
    auto spawned = command.spawn();
    if (auto* error = std::get_if<platform::SpawnError>(&spawned))
        return error->to_io();
    auto& child = std::get<platform::ChildProcess>(spawned);
    if (!t_deadline && !t_cutoff)
        return child.wait();

    // A cutoff may be set while the child runs, so the deadline is looked at again and again.
    for (;;) {
        auto const deadline = effective_deadline();
        auto const left = deadline ? std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now())
                                   : std::chrono::milliseconds(cutoff_poll_interval);
        auto const wait = std::clamp(left, std::chrono::milliseconds(0), std::chrono::milliseconds(cutoff_poll_interval));
        if (auto ended = VIMLO_TRY(child.wait_for(wait, deadline_poll_interval)))
            return *ended;
        if (child_run_deadline_passed())
            break;
    }
    child.kill();
    (void)child.wait(); // reaped, so that nothing of it outlives the run
    return deadline_passed_error();
}

Result<platform::Output> run_for_output(platform::Command command)
{
    if (child_run_deadline_passed())
        return deadline_passed_error();
    auto outcome = !t_deadline && !t_cutoff ? command.output()
                                            : command.output([] { return child_run_deadline_passed(); }, deadline_poll_interval);
    if (auto* error = std::get_if<platform::SpawnError>(&outcome))
        return error->to_io();
    auto& output = std::get<platform::Output>(outcome);
    // A child that ended by itself as the deadline came answers what it found.
    if (output.status.is_ok() && output.status.value().signalled && child_run_deadline_passed())
        return deadline_passed_error();
    return std::move(output);
}

} // namespace vimlo
