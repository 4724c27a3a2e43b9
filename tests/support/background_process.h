#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace vimlo::test {

// A helper program that runs while a test needs it (a tone player, a client window);
// ended with SIGTERM, then SIGKILL, when the object goes.
class BackgroundProcess {
public:
    explicit BackgroundProcess(std::vector<std::string> argv);
    ~BackgroundProcess();
    BackgroundProcess(BackgroundProcess const&) = delete;
    BackgroundProcess& operator=(BackgroundProcess const&) = delete;

    pid_t pid() const { return m_pid; }
    bool running();
    // Waits for it to end by itself.
    void wait();
    // Sends it SIGINT (strace then lets go of what it traces) and waits for it to end.
    void interrupt();

private:
    pid_t m_pid { -1 };
    bool m_reaped { false };
};

// Runs a program to its end and answers what it wrote to its standard output.
std::string run_and_read(std::vector<std::string> argv);

} // namespace vimlo::test
