#include "recorder/sound_alignment.h"

#include "ffmpeg/container_duration.h"
#include "ffmpeg/join.h"
#include "ffmpeg/quiet_run.h"
#include "platform/file_io.h"
#include "recorder/wav_header.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

namespace vimlo {

namespace {

using WallClock = std::chrono::system_clock;

double seconds_between(WallClock::time_point from, WallClock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

using Stretch = SoundStretches::const_iterator;

// Where the samples of a stretch end: where the next stretch the file knows of begins, or at
// the file's end. A stretch followed by one whose start was lost may end anywhere before.
std::uint64_t stretch_end(SoundStretches const& stretches, Stretch stretch, std::uint64_t total_frames)
{
    auto const next = std::next(stretch);
    auto const end = next != stretches.end() ? next->second.frame : total_frames;
    return std::max(stretch->second.frame, std::min(end, total_frames));
}

// The sound stretch whose span of time overlaps the picture's most, or whose start is the
// nearest when none overlaps.
std::optional<Stretch> stretch_by_time(SoundStretches const& stretches, std::uint64_t total_frames,
    std::uint32_t sample_rate_hz, WallClock::time_point first_frame, double duration_s)
{
    std::optional<Stretch> best;
    double best_overlap = 0;
    double best_distance = std::numeric_limits<double>::infinity();
    for (auto k = stretches.begin(); k != stretches.end(); ++k) {
        if (!k->second.captured_at)
            continue;
        double const begin = seconds_between(first_frame, *k->second.captured_at);
        double const end = begin + double(stretch_end(stretches, k, total_frames) - k->second.frame) / sample_rate_hz;
        double const overlap = std::min(end, duration_s) - std::max(begin, 0.0);
        double const distance = std::abs(begin);
        if (overlap > best_overlap || (best_overlap <= 0 && overlap <= 0 && distance < best_distance)) {
            best = k;
            best_overlap = std::max(overlap, 0.0);
            best_distance = distance;
        }
    }
    return best;
}

// Far beyond any sound file, and small enough that no sum of a cut's frames leaves the range.
constexpr std::int64_t farthest_frame = std::int64_t(1) << 61;

// `frame` moved on by `frames` (back when negative), held within what the cuts can add up.
std::int64_t frame_moved(std::uint64_t frame, double frames)
{
    auto const from = static_cast<std::int64_t>(std::min<std::uint64_t>(frame, farthest_frame));
    double const limit = double(farthest_frame);
    return from + static_cast<std::int64_t>(std::llround(std::clamp(frames, -limit, limit)));
}

// The cut of a picture whose sound stretch lost its start: its sound is the one that ends where
// the next stretch the file knows of begins (or at the file's end), as the stretch's own sound
// does; pictures after it whose stretches lost theirs too take what comes after it, in order.
// Only its place in time is lost: it plays what the file holds of it, not silence. What lies
// before the start of the stretch known before it is not its sound.
void place_lost_stretch(SoundStretches const& stretches, std::uint64_t total_frames, std::vector<PictureStretch> const& pictures,
    std::vector<SoundCut>& cuts, std::size_t p)
{
    auto const index = pictures[p].index;
    auto const next = stretches.upper_bound(index);
    std::uint64_t const gap_end = next != stretches.end() ? std::min(next->second.frame, total_frames) : total_frames;
    std::uint64_t const gap_begin = next != stretches.begin() ? std::prev(next)->second.frame : 0;
    std::uint64_t after = 0;
    for (std::size_t q = p + 1; q < pictures.size(); ++q) {
        auto const later = pictures[q].index;
        if (!stretches.contains(later) && (next == stretches.end() || later < next->first))
            after += cuts[q].frames;
    }
    auto& cut = cuts[p];
    cut.valid_begin = gap_begin;
    cut.valid_end = gap_end;
    cut.from = frame_moved(gap_end, -double(after) - double(cut.frames));
}

std::uint16_t u16_at(std::uint8_t const* bytes) { return std::uint16_t(bytes[0] | bytes[1] << 8); }
std::uint32_t u32_at(std::uint8_t const* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
}

// The format and the number of whole frames of a WAV this program wrote (a plain 44-byte
// header; the frames counted from the file's size, which holds even when the header's sizes
// were never written back).
struct SoundFile {
    platform::AudioFormat format;
    std::uint64_t frames { 0 };
};

std::optional<SoundFile> read_sound_file(std::FILE* file, std::filesystem::path const& path)
{
    std::uint8_t header[wav_header_size];
    if (std::fread(header, 1, sizeof header, file) != sizeof header)
        return std::nullopt;
    SoundFile sound;
    sound.format.kind = u16_at(header + 20) == 3 ? platform::SampleKind::Float : platform::SampleKind::Pcm;
    sound.format.channels = u16_at(header + 22);
    sound.format.sample_rate_hz = u32_at(header + 24);
    sound.format.block_align_bytes = u16_at(header + 32);
    sound.format.bits_per_sample = u16_at(header + 34);
    if (sound.format.sample_rate_hz == 0 || sound.format.block_align_bytes == 0)
        return std::nullopt;
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    if (error || size < wav_header_size)
        return std::nullopt;
    sound.frames = (size - wav_header_size) / sound.format.block_align_bytes;
    return sound;
}

} // namespace

std::vector<SoundCut> plan_sound_cuts(SoundStretches const& stretches, std::uint64_t total_frames,
    std::uint32_t sample_rate_hz, std::vector<PictureStretch> const& pictures)
{
    std::vector<SoundCut> cuts;
    double elapsed_s = 0;
    std::uint64_t written = 0;
    for (auto const& picture : pictures) {
        // Each cut ends where the picture's running length does, so rounding never piles up.
        elapsed_s += std::max(picture.duration_s, 0.0);
        auto const end = static_cast<std::uint64_t>(std::llround(elapsed_s * sample_rate_hz));
        cuts.push_back({ .frames = end > written ? end - written : 0 });
        written += cuts.back().frames;
    }
    if (stretches.empty())
        return cuts; // nothing was heard: silence

    for (std::size_t p = 0; p < pictures.size(); ++p) {
        auto const& picture = pictures[p];
        auto own = stretches.find(picture.index);
        if (own == stretches.end()) {
            // Which stretch is its own the times cannot tell: the one before the lost start
            // seems to run on over it.
            place_lost_stretch(stretches, total_frames, pictures, cuts, p);
            continue;
        }
        if (picture.first_frame_at) {
            if (auto const by_time = stretch_by_time(stretches, total_frames, sample_rate_hz, *picture.first_frame_at, picture.duration_s))
                own = *by_time;
        }
        auto const& stretch = own->second;
        auto& cut = cuts[p];
        cut.valid_begin = stretch.frame;
        cut.valid_end = stretch_end(stretches, own, total_frames);
        double const shift_frames = picture.first_frame_at && stretch.captured_at
            ? seconds_between(*stretch.captured_at, *picture.first_frame_at) * sample_rate_hz
            : 0.0;
        cut.from = frame_moved(stretch.frame, shift_frames);
    }
    return cuts;
}

Result<void> write_cut_sound(std::filesystem::path const& sound_path, std::vector<SoundCut> const& cuts,
    std::filesystem::path const& output)
{
    auto const in = VIMLO_TRY(platform::open_stream_file(sound_path, "rb"));
    auto const sound = read_sound_file(in.get(), sound_path);
    if (!sound)
        return AppError::message("the sound file cannot be read");
    // Made new beside the sound, never written through what stands under its name (a link put
    // into a folder that others may write).
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    auto const out = VIMLO_TRY(platform::open_stream_file(output, "wbx"));

    auto const block = sound->format.block_align_bytes;
    std::uint64_t total = 0;
    for (auto const& cut : cuts)
        total += cut.frames;
    auto const header = wav_header(sound->format, total * block);
    if (std::fwrite(header.data(), 1, header.size(), out.get()) != header.size())
        return AppError::message("the sound file cannot be written");

    constexpr std::uint64_t chunk_frames = 16384;
    std::vector<std::uint8_t> buffer(chunk_frames * block);
    // The sound of an hour is a gigabyte or more: an exit that cuts this thread's work short is
    // heeded between chunks.
    bool cut_short = false;
    auto may_go_on = [&] {
        cut_short = child_run_deadline_passed();
        return !cut_short;
    };
    auto write_silence = [&](std::uint64_t frames) {
        std::fill(buffer.begin(), buffer.end(), 0);
        while (frames > 0) {
            auto const n = std::min(frames, chunk_frames);
            if (!may_go_on() || std::fwrite(buffer.data(), block, n, out.get()) != n)
                return false;
            frames -= n;
        }
        return true;
    };
    auto copy = [&](std::uint64_t from, std::uint64_t frames) {
        // A cut that copies nothing may start anywhere, past any place a file can seek to.
        if (frames == 0)
            return true;
        if (std::fseek(in.get(), long(wav_header_size + from * block), SEEK_SET) != 0)
            return false;
        while (frames > 0) {
            auto const n = std::min(frames, chunk_frames);
            if (!may_go_on() || std::fread(buffer.data(), block, n, in.get()) != n
                || std::fwrite(buffer.data(), block, n, out.get()) != n)
                return false;
            frames -= n;
        }
        return true;
    };

    for (auto const& cut : cuts) {
        auto const valid_end = std::min(cut.valid_end, sound->frames);
        std::int64_t const end = cut.from + std::int64_t(cut.frames);
        std::int64_t const copy_begin = std::clamp<std::int64_t>(std::max<std::int64_t>(cut.from, std::int64_t(cut.valid_begin)), cut.from, end);
        std::int64_t const copy_end = std::clamp<std::int64_t>(std::min<std::int64_t>(end, std::int64_t(valid_end)), copy_begin, end);
        if (!write_silence(std::uint64_t(copy_begin - cut.from)) || !copy(std::uint64_t(copy_begin), std::uint64_t(copy_end - copy_begin))
            || !write_silence(std::uint64_t(end - copy_end)))
            return cut_short ? deadline_passed_error() : AppError::message("the sound file cannot be written");
    }
    if (std::fflush(out.get()) != 0)
        return AppError::message("the sound file cannot be written");
    return {};
}

std::vector<std::filesystem::path> sounds_in_step_with_picture(std::vector<CapturedSound> const& sounds,
    std::vector<ScreenSegmentStart> const& segments)
{
    std::vector<std::filesystem::path> as_they_are;
    for (auto const& sound : sounds)
        as_they_are.push_back(sound.wav);

    std::vector<PictureStretch> pictures;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!is_usable_output(segments[i].segment))
            continue; // the join leaves it out, and so its sound
        auto const duration = probe_container_duration(segments[i].segment);
        if (!duration)
            return as_they_are;
        pictures.push_back({ .index = i, .first_frame_at = segments[i].first_frame_at, .duration_s = *duration });
    }
    if (pictures.empty())
        return as_they_are;

    std::vector<std::filesystem::path> aligned;
    for (auto const& sound : sounds) {
        if (sound.stretches.empty()) {
            aligned.push_back(sound.wav); // where its stretches lie is not known
            continue;
        }
        auto output = sound.wav;
        output.replace_extension("aligned.wav");
        auto const file = [&]() -> std::optional<SoundFile> {
            auto in = platform::open_stream_file(sound.wav, "rb");
            return in.is_ok() ? read_sound_file(in.value().get(), sound.wav) : std::nullopt;
        }();
        if (!file) {
            aligned.push_back(sound.wav);
            continue;
        }
        auto const cuts = plan_sound_cuts(sound.stretches, file->frames, file->format.sample_rate_hz, pictures);
        if (write_cut_sound(sound.wav, cuts, output).is_error()) {
            std::error_code ignored;
            std::filesystem::remove(output, ignored);
            aligned.push_back(sound.wav);
            continue;
        }
        aligned.push_back(output);
    }
    return aligned;
}

} // namespace vimlo
