/*
 * Records from the default microphone, or from the monitor of the default output, and hands out
 * packets in a format a WAV file can hold. open_stream() connects, picks the source and its
 * format, and creates a stream that start() then attaches to the device. After that the reader
 * alternates next_packet() and release_packet(). No thread is started here: data and state changes
 * arrive while a call runs the connection's main loop, so the reader has to keep polling.
 */
#include "platform/pulse/pulse_audio.h"

#include "platform/pulse/pulse_connection.h"

#include <pulse/stream.h>

namespace vimlo::platform {

namespace {

constexpr std::chrono::milliseconds connect_timeout { 2000 };
constexpr pa_usec_t fragment_usec = 10'000; // deliver in 10 ms pieces; the reader polls every 8 ms

// The source's own sample format in the little-endian form a WAV file holds.
std::optional<std::pair<pa_sample_format_t, AudioFormat>> wav_sample_format(pa_sample_spec const& spec)
{
    // Both values feed the frame size, and next_packet() divides by that, so neither may be zero.
    if (spec.rate == 0 || spec.channels == 0)
        return std::nullopt;
    auto format = [&](pa_sample_format_t sample, SampleKind kind, std::uint16_t container_bits) {
        // The frame size covers one sample of every channel: packed 24-bit stereo gives 3 * 2 = 6
        // bytes.
        pa_sample_spec wanted { sample, spec.rate, spec.channels };
        return std::pair { sample, AudioFormat {
            .kind = kind,
            .channels = spec.channels,
            .sample_rate_hz = spec.rate,
            .bits_per_sample = container_bits,
            .block_align_bytes = static_cast<std::uint16_t>(pa_frame_size(&wanted)),
        } };
    };
    switch (spec.format) {
    case PA_SAMPLE_U8:
        return format(PA_SAMPLE_U8, SampleKind::Pcm, 8);
    // Big-endian sources keep their width but are asked for in little-endian; the server does the
    // conversion.
    case PA_SAMPLE_FLOAT32LE:
    case PA_SAMPLE_FLOAT32BE:
        return format(PA_SAMPLE_FLOAT32LE, SampleKind::Float, 32);
    case PA_SAMPLE_S32LE:
    case PA_SAMPLE_S32BE:
        return format(PA_SAMPLE_S32LE, SampleKind::Pcm, 32);
    case PA_SAMPLE_S24LE:
    case PA_SAMPLE_S24BE:
        return format(PA_SAMPLE_S24LE, SampleKind::Pcm, 24);
    case PA_SAMPLE_S24_32LE:
    case PA_SAMPLE_S24_32BE:
        return format(PA_SAMPLE_S24_32LE, SampleKind::Pcm, 32);
    default: // 16-bit, and the companded 8-bit forms that WAV readers rarely take
        return format(PA_SAMPLE_S16LE, SampleKind::Pcm, 16);
    }
}

// Owns its connection and one reference to the stream. start() comes first, and each packet must
// be released before the next can be read.
class PulseStream final : public AudioStream {
public:
    PulseStream(std::unique_ptr<PulseConnection> connection, pa_stream* stream, std::string source, AudioFormat format)
        : m_connection(std::move(connection))
        , m_stream(stream)
        , m_source(std::move(source))
        , m_format(format)
    {
    }

    ~PulseStream() override
    {
        // The stream goes while m_connection is still alive, because members are destroyed only
        // after this body.
        stop();
        pa_stream_unref(m_stream);
    }

    AudioFormat format() const override { return m_format; }

    Result<void> start() override
    {
        // At 48000 Hz with 4-byte frames, fragsize is 48000 * 10000 / 1000000 = 480 frames, times
        // 4 = 1920 bytes. Multiplying by the frame size last keeps the fragment a whole number of
        // frames: 22050 Hz gives 220, not 220.5. The three fields at -1 ask for defaults.
        pa_buffer_attr attributes {
            .maxlength = m_format.sample_rate_hz * m_format.block_align_bytes, // one second
            .tlength = std::uint32_t(-1),
            .prebuf = std::uint32_t(-1),
            .minreq = std::uint32_t(-1),
            .fragsize = std::uint32_t(m_format.sample_rate_hz * fragment_usec / 1'000'000 * m_format.block_align_bytes),
        };
        // A stream that stays on its device ends when the device goes, like an unplugged
        // microphone, instead of silently recording another one.
        // The timing flags keep the server's latency figure fresh, which dates each packet.
        auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE | PA_STREAM_INTERPOLATE_TIMING
            | PA_STREAM_AUTO_TIMING_UPDATE);
        if (pa_stream_connect_record(m_stream, m_source.c_str(), &attributes, flags) < 0)
            return AppError::message("the sound server refused the recording stream");
        // Set before the stream is ready, so that stop() also disconnects one that fails or times
        // out below.
        m_connected = true;
        bool settled = m_connection->run_until([&] {
            auto state = pa_stream_get_state(m_stream);
            return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
        }, connect_timeout);
        if (!settled || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return AppError::message("the recording stream did not start");
        return {};
    }

    Result<std::optional<AudioPacket>> next_packet() override
    {
        // Dispatching comes first because it is what brings in new data and notices a lost server.
        if (!m_connection->dispatch_pending() || !m_connection->is_ready()
            || pa_stream_get_state(m_stream) != PA_STREAM_READY)
            return AppError::message("the recording stream ended");
        void const* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0)
            return AppError::message("the recording stream cannot be read");
        // Nothing is held from the stream in this case, so no release_packet() is due after an
        // empty answer.
        if (bytes == 0)
            return std::optional<AudioPacket> {};
        // The data is not copied: it points into the stream's buffer and holds until
        // release_packet() drops the fragment.
        return std::optional<AudioPacket> { AudioPacket {
            .data = static_cast<std::byte const*>(data), // nullptr for a hole: silence
            .frames = static_cast<std::uint32_t>(bytes / m_format.block_align_bytes),
        } };
    }

    Result<void> release_packet() override
    {
        if (pa_stream_drop(m_stream) < 0)
            return AppError::message("the recording stream cannot be read");
        return {};
    }

    std::optional<std::chrono::microseconds> next_packet_age() override
    {
        pa_usec_t latency_us = 0;
        int negative = 0;
        if (pa_stream_get_latency(m_stream, &latency_us, &negative) < 0)
            return std::nullopt;
        // The library reports size and sign apart: 3000 with negative set becomes -3000 us.
        auto const age = std::chrono::microseconds(static_cast<std::int64_t>(latency_us));
        return negative ? -age : age;
    }

    void stop() override
    {
        if (!m_connected)
            return;
        m_connected = false;
        pa_stream_disconnect(m_stream);
        (void)m_connection->dispatch_pending(); // a failure here changes nothing for the file
    }

private:
    std::unique_ptr<PulseConnection> m_connection;
    pa_stream* m_stream;
    std::string m_source;
    AudioFormat m_format;
    bool m_connected { false };
};

}

bool PulseAudio::has_default_endpoint(AudioDirection direction)
{
    auto connection = PulseConnection::connect(connect_timeout);
    return connection && connection->default_source(direction).has_value();
}

Result<std::unique_ptr<AudioStream>> PulseAudio::open_stream(AudioDirection direction)
{
    auto connection = PulseConnection::connect(connect_timeout);
    if (!connection)
        return AppError::message("no sound server");
    auto source = connection->default_source(direction);
    if (!source)
        return AppError::message("no default sound device");
    auto format = wav_sample_format(source->sample_spec);
    if (!format)
        return AppError::message("the sound device has no usable format");
    pa_sample_spec spec { format->first, source->sample_spec.rate, source->sample_spec.channels };
    // A map that does not fit the spec's channel count is left out, and the library picks its
    // default.
    pa_channel_map const* map = pa_channel_map_compatible(&source->channel_map, &spec) ? &source->channel_map : nullptr;
    pa_stream* stream = pa_stream_new(connection->context(),
        direction == AudioDirection::Loopback ? "Vimlo system sound" : "Vimlo microphone", &spec, map);
    if (!stream)
        return AppError::message("the sound server refused the recording stream");
    // The connection moves into the stream, which needs its context and loop for as long as it
    // lives.
    return std::unique_ptr<AudioStream>(
        std::make_unique<PulseStream>(std::move(connection), stream, source->name, format->second));
}

} // namespace vimlo::platform
