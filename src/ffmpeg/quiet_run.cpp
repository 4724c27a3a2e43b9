#include "ffmpeg/quiet_run.h"

#include <variant>

namespace vimlo {

Result<platform::ExitStatus> run_quietly(platform::Command command)
{
    command.set_stdin(platform::Stdio::null());
    command.set_stdout(platform::Stdio::null());
    command.set_stderr(platform::Stdio::null());
    auto spawned = command.spawn();
    if (auto* error = std::get_if<platform::SpawnError>(&spawned))
        return error->to_io();
    return std::get<platform::ChildProcess>(spawned).wait();
}

} // namespace vimlo
