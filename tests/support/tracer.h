#pragma once

// strace attached to a running back end (vimlo-invoke) for one of its commands: logging what it
// does to files (support/power_cut.h's options), and killing it or failing one of its calls
// where a test needs it.

#include "support/background_process.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vimlo::test {

// Whether a tracer has attached to the process.
bool traced(pid_t pid);

// strace attached to the back end's thread that runs the commands, logging what it does to files
// into `log`, with `more` options; detached when this goes.
class Tracer {
public:
    Tracer(pid_t pid, std::filesystem::path const& log, std::vector<std::string> const& more = {});
    ~Tracer();
    Tracer(Tracer const&) = delete;
    Tracer& operator=(Tracer const&) = delete;

    // Waits for strace to end (the traced process ended, or strace killed it).
    void wait();
    // Lets the process go on untraced.
    void detach();

private:
    std::optional<BackgroundProcess> m_tracer;
    pid_t m_pid { -1 };
};

} // namespace vimlo::test
