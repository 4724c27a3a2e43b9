/*
 * Plants a copied take in a work folder, then waits for the event naming the recording that shares
 * its stamp.
 */
#include "support/last_take.h"

#include "support/take_fixture.h"

#include <chrono>
#include <string>
#include <system_error>

namespace vimlo::test {

namespace fs = std::filesystem;

namespace {

constexpr char const* last_stamp = "29991231-235959";

} // namespace

LastTake::LastTake(fs::path const& output)
    : m_work(output / (std::string(".vimlo-session-") + last_stamp))
    , m_recording(output / (std::string("vimlo-") + last_stamp + ".mp4"))
{
}

void LastTake::plant() const
{
    copy_take_fixture(m_work, { .webcam = false });
}

bool LastTake::placed_by(InvokeSession& session)
{
    for (;;) {
        // Each call gets its own 120 seconds, so an event for another recording starts a new wait.
        auto const placed = session.wait_for_event("vimlo://recovered", std::chrono::seconds(120));
        if (!placed)
            return false;
        if (*placed == m_recording.string())
            break;
    }
    std::error_code ignored;
    // The empty suffix removes the recording itself; a side file that is absent raises nothing.
    for (auto const* suffix : { "", ".cursor.json", ".webcam.mp4", ".thumb.jpg" })
        fs::remove(m_recording.string() + suffix, ignored);
    return true;
}

} // namespace vimlo::test
