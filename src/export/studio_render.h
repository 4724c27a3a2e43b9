#pragma once

// The studio version of a recording: every effect burnt in by one ffmpeg run.

#include "export/studio_graph.h"
#include "lib/records.h"
#include "ffmpeg/progress.h"
#include "lib/result.h"

#include <filesystem>

namespace vimlo {

// Writes an H.264/AAC MP4 with the index in front to the output, covering exactly the
// selected range at the chosen speed. Makes one progress run when it gets that far; on
// success the output is complete. Its temporary images are gone when it returns.
[[nodiscard]] Result<void> render_studio_mp4(std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, ExportProgress&);

// The same render with its command made by the given builder, so that builders can be compared
// on the same recording.
[[nodiscard]] Result<void> render_studio_mp4_with(StudioBuilder, std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, ExportProgress&);

} // namespace vimlo
