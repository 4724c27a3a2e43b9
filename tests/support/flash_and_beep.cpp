#include "support/flash_and_beep.h"

#include <X11/Xlib.h>
#include <pulse/simple.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vimlo::test {

namespace {

using SystemClock = std::chrono::system_clock;

constexpr std::uint32_t rate_hz = 48000;
constexpr std::uint32_t chunk_frames = rate_hz / 200; // 5 ms
constexpr double beep_seconds = 0.3;
constexpr double beep_hz = 1000;

std::vector<std::int16_t> beep_samples()
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(beep_seconds * rate_hz));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(16000 * std::sin(2 * M_PI * beep_hz * double(i) / rate_hz));
    return samples;
}

}

struct FlashAndBeep::Resources {
    Display* display { nullptr };
    Window window { 0 };
    pa_simple* stream { nullptr };

    ~Resources()
    {
        if (stream)
            pa_simple_free(stream);
        if (display)
            XCloseDisplay(display);
    }

    bool write(std::int16_t const* samples, std::size_t frames)
    {
        int error = 0;
        return pa_simple_write(stream, samples, frames * sizeof(std::int16_t), &error) == 0;
    }
};

FlashAndBeep::FlashAndBeep()
    : m_resources(std::make_unique<Resources>())
{
    auto& r = *m_resources;
    r.display = XOpenDisplay(nullptr);
    if (!r.display)
        return;
    int const screen = DefaultScreen(r.display);
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    attributes.background_pixel = WhitePixel(r.display, screen);
    r.window = XCreateWindow(r.display, RootWindow(r.display, screen), 0, 0, unsigned(DisplayWidth(r.display, screen)),
        unsigned(DisplayHeight(r.display, screen)), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixel, &attributes);
    // The first map of a window this large takes the server a tenth of a second or more;
    // mapped once beforehand, the flash shows within milliseconds of its request.
    XMapRaised(r.display, r.window);
    XUnmapWindow(r.display, r.window);
    XSync(r.display, False);

    pa_sample_spec const spec { PA_SAMPLE_S16LE, rate_hz, 1 };
    auto const bytes_of = [](std::uint32_t frames) { return std::uint32_t(frames * sizeof(std::int16_t)); };
    // A 20 ms buffer: the beep is heard about 20 ms after it is written, and that delay is
    // known from the server's own latency figure.
    pa_buffer_attr const buffer { std::uint32_t(-1), bytes_of(4 * chunk_frames), std::uint32_t(-1), bytes_of(chunk_frames),
        std::uint32_t(-1) };
    int error = 0;
    r.stream = pa_simple_new(nullptr, "vimlo tests", PA_STREAM_PLAYBACK, nullptr, "beep", &spec, nullptr,
        &buffer, &error);
    if (!r.stream)
        return;
    m_ready = true;
    m_feeder = std::thread([this] {
        feed();
        // A stream that failed answers every later request at once.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_request = Request::Idle;
        m_changed.notify_all();
    });
    // A new playback stream misstates its own latency for its first second or so, by up to a
    // fifth of a second, which would fire the flash that far from the beep it times; fed with
    // silence for a while, it states it within a few milliseconds.
    std::this_thread::sleep_for(std::chrono::seconds(3));
}

FlashAndBeep::~FlashAndBeep()
{
    if (m_feeder.joinable()) {
        {
            std::lock_guard lock(m_mutex);
            m_request = Request::Quit;
        }
        m_feeder.join();
    }
}

void FlashAndBeep::request(Request what)
{
    std::unique_lock lock(m_mutex);
    if (m_stopped)
        return;
    m_request = what;
    m_changed.wait(lock, [&] { return m_request == Request::Idle; });
}

SystemClock::time_point FlashAndBeep::fire()
{
    request(Request::Fire);
    std::lock_guard lock(m_mutex);
    return m_fired_at;
}

void FlashAndBeep::hide()
{
    request(Request::Hide);
}

void FlashAndBeep::feed()
{
    auto& r = *m_resources;
    std::vector<std::int16_t> const silence(chunk_frames, 0);
    auto const beep = beep_samples();
    for (;;) {
        Request pending;
        {
            std::lock_guard lock(m_mutex);
            pending = m_request;
        }
        if (pending == Request::Quit)
            return;
        if (pending == Request::Idle) {
            if (!r.write(silence.data(), silence.size()))
                return;
            continue;
        }
        SystemClock::time_point fired_at {};
        if (pending == Request::Fire) {
            if (!r.write(beep.data(), chunk_frames))
                return;
            // The latency is that of the last sample written: the first plays one chunk sooner.
            int error = 0;
            pa_usec_t const latency_us = pa_simple_get_latency(r.stream, &error);
            auto const written_at = SystemClock::now();
            fired_at = written_at + std::chrono::microseconds(latency_us) - std::chrono::microseconds(1'000'000 * chunk_frames / rate_hz);
            std::this_thread::sleep_until(fired_at);
            XMapRaised(r.display, r.window);
            XSync(r.display, False);
            if (!r.write(beep.data() + chunk_frames, beep.size() - chunk_frames))
                return;
        } else {
            XUnmapWindow(r.display, r.window);
            XSync(r.display, False);
        }
        {
            std::lock_guard lock(m_mutex);
            m_fired_at = fired_at;
            m_request = Request::Idle;
        }
        m_changed.notify_all();
    }
}

} // namespace vimlo::test
