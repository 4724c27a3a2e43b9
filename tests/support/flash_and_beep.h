#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vimlo::test {

// A picture and a sound that start at the same instant, to measure how far a recording puts
// them apart. A white override-redirect window covers the whole X screen, mapped at the
// moment the first sample of a 1 kHz beep plays on a low-latency stream of the default sound
// output, a stream that has been playing silence since this object was made.
class FlashAndBeep {
public:
    FlashAndBeep();
    ~FlashAndBeep();
    FlashAndBeep(FlashAndBeep const&) = delete;
    FlashAndBeep& operator=(FlashAndBeep const&) = delete;

    // False when the X display or the sound server could not be had.
    bool ready() const { return m_ready; }

    // Plays the beep and shows the window; answers once the window is mapped, with the
    // instant the beep's first sample was due to play.
    std::chrono::system_clock::time_point fire();
    // Takes the window away again (the beep has ended by the time this answers).
    void hide();

private:
    enum class Request { Idle, Fire, Hide, Quit };
    struct Resources;

    void feed();
    void request(Request);

    std::unique_ptr<Resources> m_resources;
    bool m_ready { false };
    std::mutex m_mutex;
    std::condition_variable m_changed;
    Request m_request { Request::Idle };
    bool m_stopped { false }; // the feeder has ended
    std::chrono::system_clock::time_point m_fired_at;
    std::thread m_feeder;
};

} // namespace vimlo::test
