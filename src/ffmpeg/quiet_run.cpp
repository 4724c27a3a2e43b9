#include "ffmpeg/quiet_run.h"

#include <system_error>
#include <variant>

namespace vimlo {

namespace {

using Clock = std::chrono::steady_clock;

thread_local std::optional<Clock::time_point> t_deadline;

constexpr auto deadline_poll_interval = std::chrono::milliseconds(20);

} // namespace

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
    return t_deadline && Clock::now() >= *t_deadline;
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
    if (!t_deadline)
        return child.wait();

    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(*t_deadline - Clock::now());
    auto ended = VIMLO_TRY(child.wait_for(std::max(left, std::chrono::milliseconds(0)), deadline_poll_interval));
    if (ended)
        return *ended;
    child.kill();
    (void)child.wait(); // reaped, so that nothing of it outlives the run
    return deadline_passed_error();
}

} // namespace vimlo
