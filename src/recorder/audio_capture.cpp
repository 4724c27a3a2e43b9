#include "recorder/audio_capture.h"

#include "platform/platform.h"
#include "recorder/sound_journal.h"
#include "recorder/wav_header.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <vector>

namespace vimlo {

namespace {

using Clock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

constexpr auto tick = std::chrono::milliseconds(8);
// A PulseAudio monitor delivers continuously but late: tens of milliseconds normally, several
// hundred on a loaded machine. Only a silence longer than this is filled while the stream runs,
// so late sound is written where it belongs instead of after a hole of made-up silence. The
// end of each stretch (a pause, the stop) is filled whole, which keeps sound and picture in step.
constexpr auto late_delivery_allowance = std::chrono::milliseconds(600);
constexpr std::size_t write_buffer_bytes = 8 * 1024;

struct FileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Frames of this format at a time, saturating at 0 and at the largest count.
std::uint64_t frames_at(double seconds, std::uint32_t sample_rate_hz)
{
    double frames = seconds * double(sample_rate_hz);
    if (!(frames > 0))
        return 0;
    if (frames >= 18446744073709551615.0)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(frames);
}

// The worker's own state while the stream runs.
class WavWriter {
public:
    WavWriter(File file, platform::AudioFormat format)
        : m_file(std::move(file))
        , m_format(format)
        // The header's 32-bit sizes describe at most 4 GiB: the file stops growing there
        // (about 3 hours at 48 kHz stereo float) so that its header stays true.
        , m_max_frames((std::numeric_limits<std::uint32_t>::max() - 36) / format.block_align_bytes)
    {
    }

    std::uint64_t frames_written() const { return m_frames_written; }
    std::uint64_t bytes_written() const { return m_frames_written * m_format.block_align_bytes; }

    // A failed write is not counted; the next padding fills its time with silence.
    void write_frames(std::byte const* data, std::uint64_t frames)
    {
        frames = std::min(frames, m_max_frames - m_frames_written);
        if (frames == 0)
            return;
        std::size_t bytes = frames * m_format.block_align_bytes;
        if (!data) {
            if (m_zeros.size() < bytes)
                m_zeros.resize(bytes);
            data = m_zeros.data();
        }
        if (std::fwrite(data, 1, bytes, m_file.get()) == bytes)
            m_frames_written += frames;
    }

    void write_header()
    {
        auto header = wav_header(m_format, bytes_written());
        (void)std::fwrite(header.data(), 1, header.size(), m_file.get()); // a failure leaves a header-less size only
    }

    // The header with the final size, then the file closed.
    void finish()
    {
        if (std::fflush(m_file.get()) == 0 && std::fseek(m_file.get(), 0, SEEK_SET) == 0)
            write_header();
        m_file.reset();
    }

    // Closed as it stands, after a failure.
    void abandon()
    {
        (void)std::fflush(m_file.get());
        m_file.reset();
    }

private:
    File m_file;
    platform::AudioFormat m_format;
    std::uint64_t m_max_frames;
    std::uint64_t m_frames_written { 0 };
    std::vector<std::byte> m_zeros;
};

// Dates the start of each stretch in the file: every packet written early in a stretch says
// when its first frame was captured, which with its place in the file gives the capture time
// of the stretch's first frame. The median of the first few packets rides over the jitter of
// the server's timing; until they have come, the moment the stretch began stands for it. Each
// date goes to the journal beside the file as well, for a recovery of the take.
class StretchDating {
public:
    StretchDating(std::vector<SoundStretchStart>& stretches, std::uint32_t sample_rate_hz,
        std::optional<SoundJournalWriter> journal)
        : m_stretches(stretches)
        , m_sample_rate_hz(sample_rate_hz)
        , m_journal(std::move(journal))
    {
    }

    void begin(std::uint64_t frame)
    {
        settle();
        m_stretches.push_back(SoundStretchStart { .frame = frame, .captured_at = WallClock::now() });
        m_estimates.clear();
        journal_last();
    }

    // A packet about to be written at `frame` of the file, its first frame `age` old.
    void packet_at(std::uint64_t frame, std::optional<std::chrono::microseconds> age)
    {
        if (m_stretches.empty() || m_estimates.size() >= packets_to_date)
            return;
        auto const captured = WallClock::now() - age.value_or(std::chrono::microseconds(0));
        auto const into_stretch = std::chrono::duration_cast<WallClock::duration>(
            std::chrono::duration<double>(double(frame - m_stretches.back().frame) / m_sample_rate_hz));
        m_estimates.push_back(captured - into_stretch);
        if (m_estimates.size() == packets_to_date)
            settle();
    }

    // Writes the median of what the stretch's packets said.
    void settle()
    {
        if (m_stretches.empty() || m_estimates.empty())
            return;
        auto middle = m_estimates.begin() + std::ptrdiff_t(m_estimates.size() / 2);
        std::nth_element(m_estimates.begin(), middle, m_estimates.end());
        if (m_stretches.back().captured_at == *middle)
            return;
        m_stretches.back().captured_at = *middle;
        journal_last();
    }

private:
    static constexpr std::size_t packets_to_date = 25; // about a quarter of a second

    void journal_last()
    {
        if (m_journal)
            m_journal->record(m_stretches.size() - 1, m_stretches.back());
    }

    std::vector<SoundStretchStart>& m_stretches;
    std::uint32_t m_sample_rate_hz;
    std::vector<WallClock::time_point> m_estimates;
    std::optional<SoundJournalWriter> m_journal;
};

// Takes every packet that waits; writes them unless paused. False when a packet call failed.
bool drain_packets(platform::AudioStream& stream, WavWriter& writer, StretchDating& dating, bool paused)
{
    for (;;) {
        auto packet = stream.next_packet();
        if (packet.is_error())
            return false;
        if (!packet.value())
            return true;
        if (!paused && packet.value()->frames > 0) {
            dating.packet_at(writer.frames_written(), stream.next_packet_age());
            writer.write_frames(packet.value()->data, packet.value()->frames);
        }
        if (stream.release_packet().is_error())
            return false;
    }
}

}

void capture_audio_to_wav(AudioCaptureShared& shared, platform::Audio& audio, platform::AudioDirection direction)
{
    auto fail = [&] { shared.bytes_written.store(0, std::memory_order_relaxed); };

    auto opened = audio.open_stream(direction);
    if (opened.is_error())
        return fail();
    auto stream = opened.release_value();
    auto format = stream->format();
    if (format.sample_rate_hz == 0 || format.block_align_bytes == 0)
        return fail();

    File file(std::fopen(shared.wav_path.c_str(), "wb"));
    if (!file)
        return fail();
    std::setvbuf(file.get(), nullptr, _IOFBF, write_buffer_bytes);
    WavWriter writer(std::move(file), format);
    writer.write_header();
    if (stream->start().is_error()) {
        writer.abandon();
        return fail();
    }

    // Silence for the time the source delivered nothing up to `until`, at most one second a call.
    auto fill_silence_until = [&](Clock::duration until) {
        auto target = frames_at(std::chrono::duration<double>(until).count(), format.sample_rate_hz);
        if (target > writer.frames_written())
            writer.write_frames(nullptr, std::min<std::uint64_t>(target - writer.frames_written(), format.sample_rate_hz));
        shared.bytes_written.store(writer.bytes_written(), std::memory_order_relaxed);
    };

    StretchDating dating(shared.stretches, format.sample_rate_hz, SoundJournalWriter::start(shared.wav_path));
    dating.begin(0);
    Clock::duration active_time {};
    auto last_tick = Clock::now();
    bool was_paused = false;
    // Once the source is lost (the sound server went away, the device was unplugged) what it
    // delivered stays, and the time line goes on in silence: the WAV still spans the whole
    // recording, so its sound stays where it was played.
    bool source_lost = false;
    while (shared.running.load(std::memory_order_relaxed)) {
        auto now = Clock::now();
        bool paused = shared.paused.load(std::memory_order_relaxed);
        if (!paused)
            active_time += std::max(now - last_tick, Clock::duration::zero());
        if (was_paused && !paused)
            dating.begin(writer.frames_written());

        if (!source_lost && !drain_packets(*stream, writer, dating, paused && was_paused))
            source_lost = true;

        if (!paused)
            fill_silence_until(source_lost ? active_time : active_time - late_delivery_allowance);
        else if (!was_paused)
            fill_silence_until(active_time); // once, as the pause begins (a second or more a call)

        was_paused = paused;
        last_tick = now;
        std::this_thread::sleep_for(tick);
    }
    // What the source still holds of the last stretch (none when nothing was active).
    if (!source_lost && !drain_packets(*stream, writer, dating, was_paused || active_time == Clock::duration::zero()))
        source_lost = true;
    dating.settle();
    shared.bytes_written.store(writer.bytes_written(), std::memory_order_relaxed);
    // The whole of the last stretch, however long its silence.
    while (frames_at(std::chrono::duration<double>(active_time).count(), format.sample_rate_hz) > writer.frames_written()) {
        auto const before = writer.frames_written();
        fill_silence_until(active_time);
        if (writer.frames_written() == before)
            break; // the file is full
    }
    if (!source_lost)
        stream->stop();
    writer.finish();
    shared.bytes_written.store(writer.bytes_written(), std::memory_order_relaxed);
}

AudioCapture::AudioCapture(std::shared_ptr<AudioCaptureShared> shared, std::thread worker)
    : m_shared(std::move(shared))
    , m_worker(std::move(worker))
{
}

AudioCapture::AudioCapture(AudioCapture&& other) noexcept = default;

AudioCapture& AudioCapture::operator=(AudioCapture&& other) noexcept
{
    if (this != &other) {
        end_worker();
        m_shared = std::move(other.m_shared);
        m_worker = std::move(other.m_worker);
    }
    return *this;
}

AudioCapture::~AudioCapture()
{
    end_worker();
}

void AudioCapture::end_worker()
{
    if (m_shared)
        m_shared->running.store(false, std::memory_order_relaxed);
    if (m_worker.joinable())
        m_worker.join();
}

void AudioCapture::set_paused(bool paused)
{
    m_shared->paused.store(paused, std::memory_order_relaxed);
}

std::optional<AudioCapture> start_audio_capture(platform::Audio& audio, platform::AudioDirection direction, std::filesystem::path wav_path)
{
    auto shared = std::make_shared<AudioCaptureShared>();
    shared->wav_path = std::move(wav_path);
    if (!audio.has_default_endpoint(direction))
        return std::nullopt;
    std::thread worker([shared, &audio, direction] { capture_audio_to_wav(*shared, audio, direction); });
    return AudioCapture(std::move(shared), std::move(worker));
}

std::optional<AudioCapture> start_audio_capture(platform::AudioDirection direction, std::filesystem::path wav_path)
{
    return start_audio_capture(platform::system_platform().audio, direction, std::move(wav_path));
}

std::optional<CapturedSound> finish_audio_capture(AudioCapture capture)
{
    capture.end_worker();
    auto const& shared = *capture.m_shared;
    if (shared.bytes_written.load(std::memory_order_relaxed) > 0) {
        CapturedSound sound { shared.wav_path, {} };
        for (std::size_t k = 0; k < shared.stretches.size(); ++k)
            sound.stretches.emplace(k, shared.stretches[k]);
        return sound;
    }
    std::error_code ignored;
    std::filesystem::remove(shared.wav_path, ignored);
    return std::nullopt;
}

std::optional<std::filesystem::path> stop_audio_capture(AudioCapture capture)
{
    auto sound = finish_audio_capture(std::move(capture));
    if (!sound)
        return std::nullopt;
    return std::move(sound->wav);
}

void drop_audio_capture(AudioCapture)
{
}

} // namespace vimlo
