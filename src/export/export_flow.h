#pragma once

// The export command: the way an export is made, how many ffmpeg passes it takes and the
// progress the page sees while they run.

#include "app/app_handle.h"
#include "lib/records.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace vimlo {

enum class ExportWay {
    Copy, // the recording itself, or its trimmed range by stream copy
    GifFromRecording,
    WebmFromRecording,
    RenderThenGif,
    RenderThenWebm,
    RenderThenMove, // MP4, and any format the program does not know, written as MP4
};

struct ExportPlan {
    ExportWay way;
    float passes; // progress-reporting ffmpeg runs
    bool operator==(ExportPlan const&) const = default;
};

// Whether anything about the picture or the timing changes, so that the studio render must
// run; `webcam_side_file` says whether the recording has one that the bubble can be drawn from.
[[nodiscard]] bool render_needed(bool webcam_side_file, ExportOptions const&, nlohmann::json const& cursor_side_file);

[[nodiscard]] ExportPlan plan_export(std::string const& format, bool render);

// Seconds of media that each pass writes, at least 0.1.
[[nodiscard]] double progress_duration(ExportOptions const&, double probed_seconds, bool render);

// Whether the recording says it was captured without the system cursor.
[[nodiscard]] bool read_nocursor_flag(std::filesystem::path const& input);

// The payload of "export://progress": the percent as the shortest single-precision text.
[[nodiscard]] nlohmann::json progress_payload(float percent);

// Sends "export://progress" to every page.
void emit_export_progress(AppHandle&, float percent);

// Writes the export under a new name beside `out_path` and moves it over `out_path` only once it
// is whole: whatever fails or is interrupted, an earlier file of that name is left as it was and
// the export's own files are gone (a back end killed meanwhile leaves them hidden and named
// ".{stem}.{letters}.partial…" or "….processed.mp4"). A trim that selects nothing, and an output
// that is the input or its webcam side file, are refused before anything is written. The input
// and its webcam side file are opened once, never through a link (export_target.h), and every
// run reads them as MP4 through those descriptors; an input that its probe does not show as a
// playable recording (a picture of a known size and a length) is refused with the Message
// "원본이 온전한 녹화 파일이 아닙니다: {input}", in every way, the plain copy among them.
[[nodiscard]] Result<MediaInfo> export_recording(AppHandle&, std::string const& input, ExportOptions const&, std::string const& out_path);

} // namespace vimlo
