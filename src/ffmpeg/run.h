#pragma once

// Running an ffmpeg command to its end, with or without machine-readable progress.

#include "ffmpeg/progress.h"
#include "lib/result.h"
#include "platform/process.h"

#include <string>
#include <string_view>

namespace vimlo {

// Runs the command with standard input and output connected to nothing and standard error
// captured. A non-zero exit fails with "ffmpeg 처리 실패: {last line of standard error}", the
// held paths among its arguments taken out of it (diagnostics_text.h).
[[nodiscard]] Result<void> run_ffmpeg(platform::Command);

// Appends "-progress", "pipe:1", "-nostats", runs the command and reports the overall
// fraction of the export to the sink as the child writes it; whatever happens, the sink's
// pass advances by one and the end of the pass is reported.
[[nodiscard]] Result<void> run_ffmpeg_with_progress(ExportProgress&, platform::Command);

// The last line of a captured text without its line end; "알 수 없는 오류" for empty text.
std::string last_line_or_unknown(std::string_view text);

// A start failure as the runners answer it: a missing program is FfmpegNotFound.
AppError start_failure(platform::SpawnError const&);

} // namespace vimlo
