#pragma once

// The GIF and WebM writers. Each ffmpeg run is one pass of the export's progress.

#include "lib/records.h"
#include "export/writer_arguments.h"
#include "ffmpeg/progress.h"
#include "lib/result.h"

#include <filesystem>

namespace vimlo {

// VP9 at a constant quality with Opus sound; one run.
[[nodiscard]] Result<void> write_webm(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output,
    SourceKind, ExportProgress&);

// A palette of the clip's frames, then the frames mapped onto it; two runs, one when the
// first fails. The palette is removed after the second run, whatever its result.
[[nodiscard]] Result<void> write_gif(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output,
    SourceKind, ExportProgress&);

} // namespace vimlo
