/*
 * Samples the pointer and keyboard on a worker thread and hands the result over when the take
 * stops. Each tick stamps what it reads with the active time, which stands still during a pause,
 * then appends it to the shared lists and to the journal if there is one. The handle steers the
 * thread through two atomic flags and the clock. Stopping clears the running flag and joins the
 * thread before the lists are taken, so they are complete by then.
 */
#include "recorder/input_poller.h"

#include "platform/platform.h"
#include "recorder/key_captions.h"

namespace vimlo {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto tick = std::chrono::milliseconds(20);

// How long samples may wait in memory before they reach the journal: a program that dies
// loses at most this much of its cursor track.
constexpr auto journal_interval = std::chrono::milliseconds(500);

}

// The time banked by earlier pauses plus the current stretch: with 10 s banked and a resume 2.5 s
// ago this gives 12.5. While paused it stays at the banked sum.
double InputPollerShared::sample_time()
{
    std::lock_guard lock(clock_mutex);
    auto time = active_time;
    if (segment_started)
        time += Clock::now() - *segment_started;
    return std::chrono::duration<double>(time).count();
}

void poll_input(InputPollerShared& shared, platform::Input& input)
{
    auto reader = input.open_reader();
    KeyCaptioner captioner;
    // Starts as up, so a button already held at the first tick counts as a click.
    bool left_was_down = false;
    auto journal_written = Clock::now();
    auto const write_journal = [&] {
        if (shared.journal)
            shared.journal->flush();
        journal_written = Clock::now();
    };
    if (!shared.running.load(std::memory_order_relaxed))
        return;
    for (;;) {
        // While paused nothing is read: a key or the button still down from before the
        // pause is not a new press after it, one pressed during the pause is.
        if (!shared.paused.load(std::memory_order_relaxed)) {
            // One time for the whole tick: its point, click and keys all carry the same t.
            double t = shared.sample_time();
            if (auto pointer = reader->pointer()) {
                // With an origin of 1920, a pointer at 1930 becomes 10 and one at 1900 becomes
                // -20.
                CursorSample sample { t, pointer->x - shared.origin_x, pointer->y - shared.origin_y };
                {
                    std::lock_guard lock(shared.points_mutex);
                    shared.points.push_back(sample);
                }
                if (shared.journal)
                    shared.journal->add_point(sample);
                // Only the change from up to down counts: a button held for ten ticks gives one
                // click. A tick without a pointer reading leaves the last known state as it was.
                if (pointer->left_button_down && !left_was_down) {
                    {
                        std::lock_guard lock(shared.clicks_mutex);
                        shared.clicks.push_back(sample);
                    }
                    if (shared.journal)
                        shared.journal->add_click(sample);
                }
                left_was_down = pointer->left_button_down;
            }
            for (auto& caption : captioner.presses(reader->keys())) {
                KeyPress key { t, std::move(caption) };
                // The journal comes first, because the move into the list below takes the caption
                // out of key.
                if (shared.journal)
                    shared.journal->add_key(key);
                std::lock_guard lock(shared.keys_mutex);
                shared.keys.push_back(std::move(key));
            }
        }
        // Outside the paused check, so samples taken just before a pause still reach the file
        // during it.
        if (Clock::now() - journal_written >= journal_interval)
            write_journal();
        std::this_thread::sleep_for(tick);
        // Checked after the sleep, so a stop takes effect within about one tick; the last lines
        // are written before the thread ends.
        if (!shared.running.load(std::memory_order_relaxed)) {
            write_journal();
            return;
        }
    }
}

InputPoller::InputPoller(std::shared_ptr<InputPollerShared> shared, std::thread worker)
    : m_shared(std::move(shared))
    , m_worker(std::move(worker))
{
}

InputPoller::InputPoller(InputPoller&&) noexcept = default;

InputPoller& InputPoller::operator=(InputPoller&& other) noexcept
{
    if (this != &other) {
        // The old thread has to be joined first: assigning over a joinable std::thread terminates
        // the program.
        end_worker();
        m_shared = std::move(other.m_shared);
        m_worker = std::move(other.m_worker);
    }
    return *this;
}

InputPoller::~InputPoller()
{
    end_worker();
}

// Does nothing on a moved-from handle or on a second call, so the destructor can run it again
// after stop_input_poller has.
void InputPoller::end_worker()
{
    if (m_shared)
        m_shared->running.store(false, std::memory_order_relaxed);
    if (m_worker.joinable())
        m_worker.join();
}

void InputPoller::pause()
{
    std::lock_guard lock(m_shared->clock_mutex);
    // A second pause finds no running stretch and adds nothing to the active time.
    if (m_shared->segment_started) {
        m_shared->active_time += Clock::now() - *m_shared->segment_started;
        m_shared->segment_started.reset();
    }
    m_shared->paused.store(true, std::memory_order_relaxed);
}

void InputPoller::resume()
{
    {
        std::lock_guard lock(m_shared->clock_mutex);
        // The clock starts before the flag is cleared, so the first tick that reads again already
        // has a running clock.
        m_shared->segment_started = Clock::now();
    }
    m_shared->paused.store(false, std::memory_order_relaxed);
}

InputPoller start_input_poller(platform::Input& input, std::int32_t origin_x, std::int32_t origin_y,
    std::optional<CursorJournalWriter> journal)
{
    auto shared = std::make_shared<InputPollerShared>();
    shared->segment_started = Clock::now();
    shared->origin_x = origin_x;
    shared->origin_y = origin_y;
    shared->journal = std::move(journal);
    // The thread holds its own reference to the shared state, but only a plain reference to input,
    // which must outlive it.
    std::thread worker([shared, &input] { poll_input(*shared, input); });
    return InputPoller(std::move(shared), std::move(worker));
}

InputPoller start_input_poller(std::int32_t origin_x, std::int32_t origin_y, std::optional<CursorJournalWriter> journal)
{
    return start_input_poller(platform::system_platform().input, origin_x, origin_y, std::move(journal));
}

InputSamples stop_input_poller(InputPoller poller)
{
    // The join comes before the lists are moved out; a thread still running would append to the
    // emptied ones and those samples would be lost.
    poller.end_worker();
    auto& shared = *poller.m_shared;
    InputSamples samples;
    std::lock_guard points(shared.points_mutex);
    std::lock_guard clicks(shared.clicks_mutex);
    std::lock_guard keys(shared.keys_mutex);
    samples.points = std::move(shared.points);
    samples.clicks = std::move(shared.clicks);
    samples.keys = std::move(shared.keys);
    return samples;
}

} // namespace vimlo
