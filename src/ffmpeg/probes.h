#pragma once

// Facts read out of ffmpeg's own diagnostics for a media file. Neither probe fails.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vimlo {

struct VideoSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(VideoSize const&) const = default;
};

// Seconds; 0 when the duration cannot be read.
double probe_duration(std::filesystem::path const&);
// The frame size of the video; 1920 by 1080 when it cannot be read.
VideoSize probe_video_size(std::filesystem::path const&);

// The readings of the two probes from the text that "ffmpeg -i" writes to standard error.
double duration_from_diagnostics(std::string_view text);
VideoSize video_size_from_diagnostics(std::string_view text);

} // namespace vimlo
