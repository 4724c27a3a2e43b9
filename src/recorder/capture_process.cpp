/*
 * Runs one capture child from start to end: the pipe that spawn puts on its standard input is the
 * channel through which stop_ffmpeg later asks it to quit, before falling back to a kill.
 */
#include "recorder/capture_process.h"

#include "ffmpeg/run.h"

#include <chrono>
#include <variant>

namespace vimlo {

Result<CaptureProcess> CaptureProcess::spawn(platform::Command command, platform::Stdio standard_error)
{
    command.set_stdin(platform::Stdio::pipe());
    command.set_stdout(platform::Stdio::null());
    command.set_stderr(std::move(standard_error));
    auto spawned = command.spawn();
    if (auto* error = std::get_if<platform::SpawnError>(&spawned))
        return start_failure(*error);
    return CaptureProcess(std::move(std::get<platform::ChildProcess>(spawned)));
}

void stop_ffmpeg(std::optional<CaptureProcess>& slot)
{
    if (!slot)
        return;
    // Emptied before the wait, so the slot holds no child while this blocks for up to 5 s.
    auto child = std::move(slot->m_child);
    slot.reset();

    using namespace std::chrono_literals;
    if (child.has_stdin()) {
        (void)child.write_stdin("q\n"); // a child that cannot hear it is killed below
        child.close_stdin();
    }
    // A wait that fails counts as not ended and leads to the kill as well.
    auto const ended = child.wait_for(5s, 50ms);
    if (ended.is_ok() && ended.value())
        return;
    // The wait after the kill collects the exit status, so that no zombie process remains.
    child.kill();
    (void)child.wait();
}

} // namespace vimlo
