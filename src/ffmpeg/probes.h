#pragma once

// Facts that ffmpeg reads out of a media file: its length, its frame size and its streams.
// They come from what ffprobe says of the file's format and streams, written as JSON, so that
// nothing the file's path or its metadata holds can pass for one of them; where no ffprobe can
// be run, from the input's own lines of what "ffmpeg -i" writes. Each reads the file as one
// format (MP4 unless another is named, media_input.h): a file of another kind is one it knows
// nothing of. None of the probes fails.
// Under a deadline of this thread (run_for_output) a probe that it cuts short knows nothing,
// all but the frame size's, which is run to its end: its fallback would pass for what the
// file says.

#include "ffmpeg/media_input.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

struct VideoSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(VideoSize const&) const = default;
};

// What one reading of a file says of its container and streams.
struct StreamFacts {
    std::optional<double> duration_seconds; // the container's length; none when it names none
    std::optional<VideoSize> video_size; // of the first video stream whose sides are each 16 to 20000
    bool has_video { false };
    bool has_audio { false };
    bool operator==(StreamFacts const&) const = default;
};

// Nothing known when the file cannot be read.
StreamFacts probe_stream_facts(std::filesystem::path const&, MediaFormat = MediaFormat::Mp4);

// What a finished recording must show to count as one: a video stream and a length.
struct MediaFacts {
    bool has_video { false };
    double duration_seconds { 0 }; // 0 when ffmpeg names no length
    bool playable() const { return has_video && duration_seconds > 0; }
    bool operator==(MediaFacts const&) const = default;
};

// Read back from the file itself; nothing playable when ffmpeg cannot read it.
MediaFacts probe_media_facts(std::filesystem::path const&);

// What the export needs to know of its input, read from one run.
struct InputFacts {
    std::optional<VideoSize> video_size; // none when ffmpeg names no frame size
    double duration_seconds { 0 }; // 0 when ffmpeg names no length
    bool has_audio { false };
    bool has_video { false };
    VideoSize size_or_fallback() const { return video_size.value_or(VideoSize { 1920, 1080 }); }
    bool operator==(InputFacts const&) const = default;
};

// Nothing known when ffmpeg cannot read the file.
InputFacts probe_input_facts(std::filesystem::path const&);

// Seconds; 0 when the duration cannot be read.
double probe_duration(std::filesystem::path const&);
// The frame size of the video; 1920 by 1080 when it cannot be read.
VideoSize probe_video_size(std::filesystem::path const&, MediaFormat = MediaFormat::Mp4);

// ffprobe's arguments: the format's duration and each stream's kind and frame size, as JSON.
std::vector<std::string> ffprobe_facts_args(std::filesystem::path const&, MediaFormat = MediaFormat::Mp4);
// ffprobe's answer; nothing known of what it does not hold, nothing at all when it is no JSON.
StreamFacts stream_facts_from_ffprobe(std::string_view answer);

// The arguments of "ffmpeg -hide_banner -i path" (the input read as its format), which writes the
// file's facts to standard error among the rest of its diagnostics.
std::vector<std::string> input_dump_args(std::filesystem::path const&, MediaFormat = MediaFormat::Mp4);
// Those facts from the input's own lines: `input` (the path as handed to ffmpeg, which its
// "Input #0" line repeats) taken out, and the metadata and whatever a metadata value goes on
// to, which stand deeper, passed over.
StreamFacts stream_facts_from_input_dump(std::string_view diagnostics, std::string_view input);

} // namespace vimlo
