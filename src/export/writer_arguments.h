#pragma once

// The ffmpeg argument lists of the export's plain ways: the trimmed stream copy and the GIF and
// WebM writers. Each list is everything after the program's name, up to and including the
// output path; the progress runner appends its own arguments after it. The source, a recording
// or the render's intermediate, is read as MP4 and nothing else (media_input.h).

#include "lib/records.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

using Arguments = std::vector<std::string>;

// Whether a writer reads the recording itself (trim and scale are applied there) or an
// intermediate render that already carries them.
enum class SourceKind {
    Recording,
    Rendered,
};

// The head of every processing run.
[[nodiscard]] Arguments processing_head();

// "-ss" and the trim start when it is above 0.01 s; nothing otherwise.
[[nodiscard]] Arguments seek_arguments(ExportOptions const&);

// "-t" and the trimmed length when a trim end is set; nothing otherwise.
[[nodiscard]] Arguments length_arguments(ExportOptions const&);

// The even-size lanczos scale for a factor, or nothing when it is within 0.01 of 1.
[[nodiscard]] std::optional<std::string> scale_filter(float factor);

// The text with every occurrence of the character replaced.
[[nodiscard]] std::string replace_char(std::string_view text, char character, std::string_view replacement);

[[nodiscard]] Arguments copy_trimmed_arguments(std::filesystem::path const& input, ExportOptions const&, std::filesystem::path const& output);

// VP9's constant quality from the export's quality: 40 - floor(quality / 4), within 15..40.
[[nodiscard]] std::uint32_t webm_crf(std::uint32_t quality);

// The WebM writer's list in its reference form: VP9 at the crf above, Opus sound.
[[nodiscard]] Arguments webm_arguments(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output, SourceKind);

// The encoder's threading options. Without row-based multithreading libvpx-vp9 splits a frame
// only over its tile columns, four for a 1080p frame, so most of an 8-core machine sits idle.
// Rows change neither the rate control nor the speed setting. The thread count is left to
// ffmpeg, which already gives the encoder one thread per processor the process may run on.
[[nodiscard]] Arguments vp9_threading_arguments();

// The list the WebM writer runs: the reference list with the threading options after the
// encoder's own and nothing else changed.
[[nodiscard]] Arguments threaded_webm_arguments(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output, SourceKind);

// The GIF's scale step: the factor applied to the width only for a raw source.
[[nodiscard]] std::string gif_scale_step(ExportOptions const&, SourceKind);

[[nodiscard]] Arguments gif_palette_arguments(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& palette, SourceKind);

[[nodiscard]] Arguments gif_frames_arguments(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& palette,
    std::filesystem::path const& output, SourceKind);

} // namespace vimlo
