#pragma once

// The GIF and WebM writers. Each ffmpeg run is one pass of the export's progress. They write
// where they are told; the export flow puts the result in place once it is whole.

#include "lib/records.h"
#include "export/writer_arguments.h"
#include "ffmpeg/progress.h"
#include "lib/result.h"

#include <filesystem>

namespace vimlo {

// VP9 at a constant quality with Opus sound, the encoder on every core; one run.
[[nodiscard]] Result<void> write_webm(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output,
    SourceKind, ExportProgress&);

// A palette of the clip's frames into `palette`, then the frames mapped onto it; two runs, one
// when the first fails. The palette file belongs to the caller.
[[nodiscard]] Result<void> write_gif(std::filesystem::path const& source, ExportOptions const&, std::filesystem::path const& output,
    std::filesystem::path const& palette, SourceKind, ExportProgress&);

} // namespace vimlo
