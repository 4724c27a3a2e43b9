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
        m_packet_due = !m_packet_due;
        if (!m_packet_due)
            return std::optional<AudioPacket> {};
        if (m_audio.packets_delivered >= m_audio.packets_before_failure)
            return AppError::message("the device went away");
        ++m_audio.packets_delivered;
        return std::optional<AudioPacket> { AudioPacket { m_data.data(), m_audio.frames_per_packet } };
    }

    Result<void> release_packet() override { return {}; }
    void stop() override { }

private:
    FakeAudio& m_audio;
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
