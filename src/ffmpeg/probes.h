#pragma once

// Facts read out of ffmpeg's own diagnostics for a media file. Neither probe fails. Under a
// deadline of this thread (run_for_output) a probe that it cuts short knows nothing, all but the
// frame size's, which is run to its end: its fallback would pass for what the file says.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vimlo {

struct VideoSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(VideoSize const&) const = default;
};

// What a finished recording must show to count as one: a video stream and a length.
struct MediaFacts {
    bool has_video { false };
    double duration_seconds { 0 }; // 0 when ffmpeg names no length
    bool playable() const { return has_video && duration_seconds > 0; }
    bool operator==(MediaFacts const&) const = default;
};

// Read back from the file itself; nothing playable when ffmpeg cannot read it.
MediaFacts probe_media_facts(std::filesystem::path const&);
MediaFacts media_facts_from_diagnostics(std::string_view text);

// What the export needs to know of its input, read from one run of ffmpeg.
struct InputFacts {
    std::optional<VideoSize> video_size; // none when ffmpeg names no frame size
    double duration_seconds { 0 }; // 0 when ffmpeg names no length
    bool has_audio { false };
    VideoSize size_or_fallback() const { return video_size.value_or(VideoSize { 1920, 1080 }); }
    bool operator==(InputFacts const&) const = default;
};

// Nothing known when ffmpeg cannot read the file.
InputFacts probe_input_facts(std::filesystem::path const&);
InputFacts input_facts_from_diagnostics(std::string_view text);

// Seconds; 0 when the duration cannot be read.
double probe_duration(std::filesystem::path const&);
// The frame size of the video; 1920 by 1080 when it cannot be read.
VideoSize probe_video_size(std::filesystem::path const&);

// The readings of the two probes from the text that "ffmpeg -i" writes to standard error.
double duration_from_diagnostics(std::string_view text);
VideoSize video_size_from_diagnostics(std::string_view text);

} // namespace vimlo
