#include "export/export_flow.h"

#include "export/export_commands.h"
#include "export/export_paths.h"
#include "export/media_completeness.h"
#include "export/export_target.h"
#include "export/number_text.h"
#include "export/studio_graph.h"
#include "export/studio_render.h"
#include "export/track_paths.h"
#include "export/writers.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_input.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/reading_bound.h"
#include "ffmpeg/run.h"
#include "lib/frame_rate.h"
#include "lib/utf8.h"
#include "library/library_commands.h"
#include "platform/file_io.h"
#include "platform/regular_file.h"
#include "platform/temporary_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

bool changes_frame(ExportOptions const& options)
{
    if (!options.style)
        return false;
    auto const& kind = options.style->background.kind;
    return kind == "solid" || kind == "gradient" || options.style->padding != 0;
}

bool trimmed(ExportOptions const& options) { return options.trim_start > 0.01f || trim_end_set(options.trim_start, options.trim_end); }

// A trim that starts at or after the end of the recording selects nothing; ffmpeg would make an
// empty file of it, or a file of something else. A trim end past the end is cut to the end.
std::optional<AppError> refuse_empty_selection(ExportOptions const& options, double probed_seconds)
{
    double const start = options.trim_start > 0 ? static_cast<double>(options.trim_start) : 0.0;
    if (!(probed_seconds > 0) || probed_seconds - start > 0.01)
        return std::nullopt; // an unknown length decides nothing
    return AppError::message(fmt::format("선택한 구간에 영상이 없습니다: 시작 {:.3f}초, 영상 길이 {:.3f}초", start, probed_seconds));
}

// Why a run failed: a folder that no longer takes writes (a full disk) is the reason whatever
// ffmpeg said, and is told with the system's own text. Asked while the partial file is still
// there, so that the disk is as full as ffmpeg found it.
AppError explained(AppError failure, fs::path const& output)
{
    auto writable = platform::check_folder_takes_writes(output.parent_path());
    if (writable.is_error())
        return writable.release_error();
    return failure;
}

Result<void> explained(Result<void> result, fs::path const& output)
{
    if (result.is_ok())
        return result;
    return explained(result.release_error(), output);
}

// Moves a file that ffmpeg wrote over the output once it is all there; the output is left as
// it was otherwise.
Result<void> put_in_place(platform::TemporaryFile& written, fs::path const& output)
{
    if (media_completeness(written.path()) == Completeness::Broken)
        return explained(AppError::message(fmt::format("내보낸 파일이 온전하지 않아 저장하지 않았습니다: {}", path_text(output))), output);
    return written.move_over(output);
}

// Writes the output through `write` into a new file beside it, then puts that in its place.
template<typename Write>
Result<void> write_in_place(fs::path const& output, Write&& write)
{
    auto partial = VIMLO_TRY(partial_output(output));
    VIMLO_TRY(explained(write(partial.path()), output));
    return put_in_place(partial, output);
}

// The recording itself, or its trimmed range by stream copy. The whole recording is copied from
// the file that was opened and probed, so that what is answered of it is what was copied.
Result<void> copy_recording(platform::RegularFile const& source, ExportOptions const& options, fs::path const& output,
    ExportProgress& progress, AppHandle& app)
{
    if (trimmed(options)) {
        return write_in_place(output, [&](fs::path const& partial) -> Result<void> {
            auto command = VIMLO_TRY(ffmpeg_command());
            command.args(copy_trimmed_arguments(source.held_path(), options, partial));
            return run_ffmpeg_with_progress(progress, std::move(command));
        });
    }
    auto partial = VIMLO_TRY(partial_output(output));
    VIMLO_TRY(partial.copy_from(source));
    VIMLO_TRY(partial.move_over(output));
    emit_export_progress(app, 100);
    return {};
}

Result<void> write_gif_over(fs::path const& source, ExportOptions const& options, fs::path const& output, SourceKind kind, ExportProgress& progress)
{
    auto const palette = VIMLO_TRY(own_file_beside(output, "palette.png"));
    return write_in_place(output, [&](fs::path const& partial) { return write_gif(source, options, partial, palette.path(), kind, progress); });
}

Result<void> write_webm_over(fs::path const& source, ExportOptions const& options, fs::path const& output, SourceKind kind, ExportProgress& progress)
{
    return write_in_place(output, [&](fs::path const& partial) { return write_webm(source, options, partial, kind, progress); });
}

Result<void> render_and_finish(fs::path const& input, ExportOptions const& options, fs::path const& output, ExportWay way,
    ExportProgress& progress, StudioInput studio_input, StudioImages& images)
{
    auto intermediate = VIMLO_TRY(own_file_beside(output, "processed.mp4"));
    VIMLO_TRY(explained(render_studio_mp4(input, options, intermediate.path(), progress, std::move(studio_input), images), output));
    if (way == ExportWay::RenderThenGif)
        return write_gif_over(intermediate.path(), options, output, SourceKind::Rendered, progress);
    if (way == ExportWay::RenderThenWebm)
        return write_webm_over(intermediate.path(), options, output, SourceKind::Rendered, progress);
    return put_in_place(intermediate, output);
}

// The output's frame size as the way that wrote it makes it, known without reading the output
// back where the input's probe tells it: a copy keeps the recording's, the render's follows it.
std::optional<VideoSize> known_output_size(ExportWay way, ExportOptions const& options, InputFacts const& probed)
{
    if (!probed.video_size)
        return std::nullopt;
    if (way == ExportWay::Copy)
        return probed.video_size;
    if (way == ExportWay::RenderThenMove)
        return studio_output_size(options, *probed.video_size);
    return std::nullopt;
}

// The format a way writes its output in, as its frame size is read back.
MediaFormat written_format(ExportWay way)
{
    switch (way) {
    case ExportWay::GifFromRecording:
    case ExportWay::RenderThenGif:
        return MediaFormat::Gif;
    case ExportWay::WebmFromRecording:
    case ExportWay::RenderThenWebm:
        return MediaFormat::WebM;
    case ExportWay::Copy:
    case ExportWay::RenderThenMove:
        break;
    }
    return MediaFormat::Mp4;
}

// The facts of the output now in place, read from the file under its name (never through a
// link put there since), in the format it was written in.
MediaInfo media_info_of(fs::path const& output, ExportWay way, std::optional<VideoSize> known_size)
{
    auto const written = platform::RegularFile::open(output, platform::Links::Refuse);
    auto size = known_size;
    if (!size && written.is_ok())
        size = probe_video_size(written.value().held_path(), written_format(way));
    auto const shown = size.value_or(VideoSize { 1920, 1080 });
    return MediaInfo { path_text(output), 0, static_cast<std::int32_t>(shown.width), static_cast<std::int32_t>(shown.height),
        written.is_ok() ? written.value().size_bytes() : 0 };
}

// Whether the probe shows a recording that can be played and copied as it is: a picture of a
// known size and a length. A file that the MP4 demuxer cannot read (a playlist, a text, a file
// of another kind) shows none of it.
bool playable(InputFacts const& probed) { return probed.has_video && probed.video_size && probed.duration_seconds > 0; }

// The recording's length as its probe reads it, within the reading bound: asked only for a
// cursor side file longer than the bound of any recording's.
std::optional<double> recording_seconds(platform::RegularFile const& recording)
{
    ReadingRunBound const bound;
    return probe_duration(recording.held_path());
}

} // namespace

bool read_nocursor_flag(fs::path const& input)
{
    return side_file_nocursor(read_cursor_side_file(input.string(), [&]() -> std::optional<double> {
        auto const opened = platform::RegularFile::open(input, platform::Links::Refuse);
        if (opened.is_error())
            return std::nullopt;
        return recording_seconds(opened.value());
    }));
}

bool render_needed(bool webcam_side_file, ExportOptions const& options, nlohmann::json const& side_file)
{
    return options.auto_zoom || options.show_clicks || (options.webcam && webcam_side_file) || options.show_keys
        || changes_frame(options) || side_file_nocursor(side_file) || std::fabs(options.speed - 1) > 0.01f || std::fabs(options.scale - 1) > 0.01f;
}

ExportPlan plan_export(std::string const& format, bool render)
{
    if (format == "gif")
        return render ? ExportPlan { ExportWay::RenderThenGif, 3 } : ExportPlan { ExportWay::GifFromRecording, 2 };
    if (format == "webm")
        return render ? ExportPlan { ExportWay::RenderThenWebm, 2 } : ExportPlan { ExportWay::WebmFromRecording, 1 };
    if (format == "mp4" && !render)
        return { ExportWay::Copy, 1 };
    return { ExportWay::RenderThenMove, 1 };
}

double progress_duration(ExportOptions const& options, double probed_seconds, bool render)
{
    double const start = options.trim_start > 0 ? static_cast<double>(options.trim_start) : 0.0;
    double end = start;
    if (trim_end_set(options.trim_start, options.trim_end))
        end = static_cast<double>(options.trim_end);
    else if (!std::isnan(probed_seconds))
        end = std::max(probed_seconds, start);
    double duration = std::max(end - start, 0.1);
    if (render)
        duration = std::max(duration / static_cast<double>(std::clamp(options.speed, 0.5f, 2.0f)), 0.1);
    return duration;
}

nlohmann::json progress_payload(float percent)
{
    // Parsing the single-precision text back as a double keeps its shortest form on the wire.
    return std::strtod(shortest(percent).c_str(), nullptr);
}

void emit_export_progress(AppHandle& app, float percent) { app.emit("export://progress", progress_payload(percent)); }

Result<MediaInfo> export_recording(AppHandle& app, std::string const& input_text, ExportOptions const& options, std::string const& out_text)
{
    fs::path const input = input_text;
    fs::path const output = out_text;
    emit_export_progress(app, 0);
    if (auto refused = refuse_export_target(out_text))
        return *refused;
    if (auto refused = refuse_frame_rate(options.fps))
        return *refused;
    // Every run reads the file opened here, through its descriptor: nothing put under its name
    // meanwhile is read in its place.
    auto const source = VIMLO_TRY(open_export_source(input_text));
    if (auto refused = refuse_export_source(input_text, out_text))
        return *refused;
    std::optional<platform::RegularFile> webcam;
    if (options.webcam)
        webcam = open_webcam_side_file(input_text);
    {
        std::error_code ignored;
        if (output.has_parent_path())
            fs::create_directories(output.parent_path(), ignored);
    }

    // Read once: it decides whether the render runs, and the render draws from it.
    auto side_file = read_cursor_side_file(input.string(), [&] { return recording_seconds(source); });
    bool const render = render_needed(webcam.has_value(), options, side_file);
    auto const plan = plan_export(options.format, render);

    // The render's images are made while the recording is probed, each run being mostly
    // ffmpeg's own start.
    std::optional<StudioImages> images;
    if (render)
        images.emplace(options, side_file, output);
    auto const probed = [&] {
        ReadingRunBound const bound;
        return probe_input_facts(source.held_path());
    }();
    if (!playable(probed))
        return AppError::message(fmt::format("원본이 온전한 녹화 파일이 아닙니다: {}", input_text));
    if (auto refused = refuse_empty_selection(options, probed.duration_seconds))
        return *refused;
    AppHandle* const handle = &app;
    ExportProgress progress {
        [handle](float fraction) { emit_export_progress(*handle, std::clamp(fraction * 100.0f, 0.0f, 100.0f)); },
        progress_duration(options, probed.duration_seconds, render),
        plan.passes,
        0,
        -1,
    };

    switch (plan.way) {
    case ExportWay::Copy:
        VIMLO_TRY(copy_recording(source, options, output, progress, app));
        break;
    case ExportWay::GifFromRecording:
        VIMLO_TRY(write_gif_over(source.held_path(), options, output, SourceKind::Recording, progress));
        break;
    case ExportWay::WebmFromRecording:
        VIMLO_TRY(write_webm_over(source.held_path(), options, output, SourceKind::Recording, progress));
        break;
    case ExportWay::RenderThenGif:
    case ExportWay::RenderThenWebm:
    case ExportWay::RenderThenMove: {
        StudioInput studio_input { probed, std::move(side_file), std::nullopt };
        if (webcam)
            studio_input.webcam = webcam->held_path();
        VIMLO_TRY(render_and_finish(source.held_path(), options, output, plan.way, progress, std::move(studio_input), *images));
        break;
    }
    }
    return media_info_of(output, plan.way, known_output_size(plan.way, options, probed));
}

Result<MediaInfo> commands::export_recording(AppHandle& app, std::string const& input, ExportOptions const& options, std::string const& out_path)
{
    return vimlo::export_recording(app, input, options, out_path);
}

} // namespace vimlo
