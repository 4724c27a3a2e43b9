#pragma once

// One running capture child of one segment, and its graceful stop.

#include "lib/result.h"
#include "platform/process.h"

#include <optional>

namespace vimlo {

// A capture child with its standard input kept as a pipe, through which it is asked to quit.
// Dropping one closes its pipe and does not end the process.
class CaptureProcess {
public:
    // Starts the command with standard input piped, standard output discarded and standard
    // error as given. A missing program is FfmpegNotFound, any other failure Io.
    [[nodiscard]] static Result<CaptureProcess> spawn(platform::Command, platform::Stdio standard_error);

    CaptureProcess(CaptureProcess&&) = default;
    CaptureProcess& operator=(CaptureProcess&&) = default;

    int pid() const { return m_child.pid(); }
    // The status without waiting: nullopt while it runs.
    [[nodiscard]] Result<std::optional<platform::ExitStatus>> try_wait() { return m_child.try_wait(); }

private:
    friend void stop_ffmpeg(std::optional<CaptureProcess>&);
    explicit CaptureProcess(platform::ChildProcess child)
        : m_child(std::move(child))
    {
    }
    platform::ChildProcess m_child;
};

// Takes the child out of its slot and asks it to quit with "q" and a line feed; a child that
// has not ended 5 s later is killed. The slot is empty afterwards; nothing is reported.
void stop_ffmpeg(std::optional<CaptureProcess>& slot);

} // namespace vimlo
