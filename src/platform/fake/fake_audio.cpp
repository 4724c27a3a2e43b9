/*
 * Stands in for a sound device: open_stream makes streams that read their settings from the shared
 * FakeAudio at each call and count their packets back into it. next_packet yields a fixed block
 * or, with late_bursts set, what late_burst finds due by the clock. The FakeAudio must outlive its
 * streams.
 */
#include "platform/fake/fake_audio.h"

namespace vimlo::platform {

namespace {

class FakeStream final : public AudioStream {
public:
    explicit FakeStream(FakeAudio& audio)
        : m_audio(audio)
        , m_data(std::size_t(audio.frames_per_packet) * audio.format.block_align_bytes, std::byte { 0x11 })
    {
    }

    AudioFormat format() const override { return m_audio.format; }
    Result<void> start() override { return {}; }

    Result<std::optional<AudioPacket>> next_packet() override
    {
        // Flips on every call, so the first call may give a packet and the second reports nothing
        // waiting, which ends a draining loop.
        m_packet_due = !m_packet_due;
        if (!m_packet_due)
            return std::optional<AudioPacket> {};
        if (m_audio.late_bursts.count() > 0)
            return late_burst();
        // The count belongs to the FakeAudio, so streams share the limit: with 2, the third packet
        // fails.
        if (m_audio.packets_delivered >= m_audio.packets_before_failure)
            return AppError::message("the device went away");
        ++m_audio.packets_delivered;
        return std::optional<AudioPacket> { AudioPacket { m_data.data(), m_audio.frames_per_packet } };
    }

    Result<void> release_packet() override { return {}; }
    std::optional<std::chrono::microseconds> next_packet_age() override { return m_audio.packet_age; }
    void stop() override { }

private:
    std::optional<AudioPacket> late_burst()
    {
        auto const burst = m_audio.late_bursts;
        auto const elapsed = std::chrono::steady_clock::now() - m_started;
        auto const bursts_out = elapsed / burst - 1; // the last whole burst is not handed out yet
        if (bursts_out <= 0)
            return std::nullopt;
        // With 100 ms bursts at 48000 Hz, 350 ms gives 3 - 1 = 2 bursts, so 9600 frames are due in
        // total; if 4800 went out before, this packet holds the other 4800.
        std::uint64_t const available = std::uint64_t(bursts_out) * std::uint64_t(burst.count()) * m_audio.format.sample_rate_hz / 1000;
        if (available <= m_frames_out)
            return std::nullopt;
        auto const frames = static_cast<std::uint32_t>(available - m_frames_out);
        m_frames_out = available;
        m_burst.assign(std::size_t(frames) * m_audio.format.block_align_bytes, std::byte { 0x11 });
        ++m_audio.packets_delivered;
        return AudioPacket { m_burst.data(), frames };
    }

    FakeAudio& m_audio;
    // Time runs from construction, not from start().
    std::chrono::steady_clock::time_point m_started { std::chrono::steady_clock::now() };
    std::uint64_t m_frames_out { 0 };
    std::vector<std::byte> m_burst;
    std::vector<std::byte> m_data;
    bool m_packet_due { false };
};

}

Result<std::unique_ptr<AudioStream>> FakeAudio::open_stream(AudioDirection)
{
    if (!has_device)
        return AppError::message("no device");
    return std::unique_ptr<AudioStream>(std::make_unique<FakeStream>(*this));
}

} // namespace vimlo::platform
