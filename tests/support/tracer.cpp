/*
 * Starts strace on a running process and holds the caller until the kernel reports the attachment,
 * or 20 seconds pass. Detaching is confirmed the same way, by polling TracerPid. wait() and
 * detach() both empty m_tracer, so the destructor's detach() does nothing after either.
 */
#include "support/tracer.h"

#include "support/power_cut.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace vimlo::test {

using namespace std::chrono_literals;

bool traced(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // The label is ten characters and stoi skips the tab after it: "TracerPid:\t0" gives 0, no
        // tracer.
        if (line.starts_with("TracerPid:"))
            return std::stoi(line.substr(10)) != 0;
    }
    // A process that is gone has no status file and counts as untraced, which ends the wait in
    // detach().
    return false;
}

Tracer::Tracer(pid_t pid, std::filesystem::path const& log, std::vector<std::string> const& more)
{
    std::vector<std::string> command { "strace", "-p", std::to_string(pid) };
    for (auto const& option : PowerCut::tracing(log))
        command.push_back(option);
    command.insert(command.end(), more.begin(), more.end());
    m_tracer.emplace(command);
    auto const until = std::chrono::steady_clock::now() + 20s;
    while (!traced(pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(traced(pid));
    m_pid = pid;
}

Tracer::~Tracer()
{
    detach();
}

void Tracer::wait()
{
    if (m_tracer)
        m_tracer->wait();
    m_tracer.reset();
}

void Tracer::detach()
{
    if (!m_tracer)
        return;
    m_tracer->interrupt();
    m_tracer.reset();
    auto const until = std::chrono::steady_clock::now() + 20s;
    while (traced(m_pid) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
}

} // namespace vimlo::test
