#pragma once

// The input sampler of a recording: the cursor, the left button and the keyboard, 50 times
// a second on a thread of its own, timed on the recording's active clock.

#include "platform/input.h"
#include "recorder/cursor_journal.h"
#include "recorder/cursor_sample.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vimlo {

// Shared by the handle (commands) and the sampling thread. Each list and the clock has its
// own mutex; the thread holds one at a time, for one read or one append.
struct InputPollerShared {
    std::mutex points_mutex;
    std::vector<CursorSample> points; // one per tick
    std::mutex clicks_mutex;
    std::vector<CursorSample> clicks; // where the left button went down
    std::mutex keys_mutex;
    std::vector<KeyPress> keys;

    std::mutex clock_mutex;
    std::optional<std::chrono::steady_clock::time_point> segment_started; // none while paused
    std::chrono::steady_clock::duration active_time {};

    std::int32_t origin_x { 0 }; // the capture origin on the screen, set before the thread starts
    std::int32_t origin_y { 0 };

    std::atomic<bool> paused { false };
    std::atomic<bool> running { true };

    // Set before the thread starts, then touched by the thread alone: every sample also goes
    // to the take's journal, written out at least once a second and when the thread ends.
    std::optional<CursorJournalWriter> journal;

    // Seconds of active time now; takes the clock's mutex.
    double sample_time();
};

// The handle of one sampler. Discarding it without stop_input_poller ends the thread and
// drops its samples.
class InputPoller {
public:
    InputPoller(InputPoller&&) noexcept;
    InputPoller& operator=(InputPoller&&) noexcept;
    ~InputPoller();

    // The clock stops at once; the thread reads nothing until resume.
    void pause();
    void resume();

private:
    friend InputPoller start_input_poller(platform::Input&, std::int32_t, std::int32_t, std::optional<CursorJournalWriter>);
    friend InputSamples stop_input_poller(InputPoller);

    InputPoller(std::shared_ptr<InputPollerShared>, std::thread);
    void end_worker();

    std::shared_ptr<InputPollerShared> m_shared;
    std::thread m_worker;
};

// Starts sampling now: time 0 is this call. Positions are given relative to the origin; the
// samples also go to the journal when there is one. The form without an Input uses the
// system's.
InputPoller start_input_poller(platform::Input&, std::int32_t origin_x, std::int32_t origin_y,
    std::optional<CursorJournalWriter> journal = std::nullopt);
InputPoller start_input_poller(std::int32_t origin_x, std::int32_t origin_y,
    std::optional<CursorJournalWriter> journal = std::nullopt);

// Ends the thread and gives what it took.
InputSamples stop_input_poller(InputPoller);

// The thread's loop, exposed for the tests: runs until `running` is cleared.
void poll_input(InputPollerShared&, platform::Input&);

} // namespace vimlo
