#pragma once

// Whether a file that ffmpeg reports as written is all there, read from the container's own
// structure: every part's length adds up to the file's, the parts that are written last are
// present, and there is a picture. ffmpeg's own reading of a file cut short still names its
// length and streams from the header, so it cannot tell; this can, and it reads only the
// containers' headers (a GIF, whose blocks are chained, is read through once).

#include <filesystem>

namespace vimlo {

enum class Completeness {
    Whole,
    Broken, // cut short, without its closing parts, or without a picture
    Unknown, // not an MP4, Matroska (WebM) or GIF file: nothing here can tell
};

[[nodiscard]] Completeness media_completeness(std::filesystem::path const&);

} // namespace vimlo
