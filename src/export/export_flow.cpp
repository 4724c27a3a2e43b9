#include "export/export_flow.h"

#include "export/export_commands.h"
#include "export/export_paths.h"
#include "export/export_target.h"
#include "export/number_text.h"
#include "export/studio_graph.h"
#include "export/studio_render.h"
#include "export/track_paths.h"
#include "export/writers.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/run.h"
#include "lib/frame_rate.h"
#include "lib/utf8.h"
#include "library/library_commands.h"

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

// Whether the two paths name one file; the page never asks for that, but the recording must
// survive if something does.
bool same_file(fs::path const& a, fs::path const& b)
{
    std::error_code error;
    return fs::equivalent(a, b, error);
}

Result<void> copy_recording(fs::path const& input, ExportOptions const& options, fs::path const& output, ExportProgress& progress, AppHandle& app)
{
    if (trimmed(options)) {
        auto command = VIMLO_TRY(ffmpeg_command());
        command.args(copy_trimmed_arguments(input, options, output));
        return run_ffmpeg_with_progress(progress, std::move(command));
    }
    if (!same_file(input, output)) {
        std::error_code ignored;
        fs::remove(output, ignored);
        std::error_code error;
        fs::copy_file(input, output, fs::copy_options::overwrite_existing, error);
        if (error)
            return AppError::io(error.value());
    }
    emit_export_progress(app, 100);
    return {};
}

Result<void> move_render(fs::path const& intermediate, fs::path const& output)
{
    std::error_code ignored;
    fs::remove(output, ignored);
    std::error_code error;
    fs::rename(intermediate, output, error);
    if (!error)
        return {};
    // The intermediate stays where it is when only a copy could be made.
    error.clear();
    fs::copy_file(intermediate, output, fs::copy_options::overwrite_existing, error);
    if (error)
        return AppError::io(error.value());
    return {};
}

Result<void> render_and_finish(fs::path const& input, ExportOptions const& options, fs::path const& intermediate, fs::path const& output,
    ExportWay way, ExportProgress& progress, StudioInput studio_input, StudioImages& images)
{
    VIMLO_TRY(render_studio_mp4(input, options, intermediate, progress, std::move(studio_input), images));
    if (way == ExportWay::RenderThenMove)
        return move_render(intermediate, output);
    auto result = way == ExportWay::RenderThenGif ? write_gif(intermediate, options, output, SourceKind::Rendered, progress)
                                                  : write_webm(intermediate, options, output, SourceKind::Rendered, progress);
    std::error_code ignored;
    fs::remove(intermediate, ignored);
    return result;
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

MediaInfo media_info_of(fs::path const& output, std::optional<VideoSize> known_size)
{
    auto const size = known_size ? *known_size : probe_video_size(output);
    std::error_code error;
    auto const bytes = fs::file_size(output, error);
    return MediaInfo { path_text(output), 0, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height), error ? 0 : bytes };
}

} // namespace

bool read_nocursor_flag(fs::path const& input) { return side_file_nocursor(read_cursor_side_file(input.string())); }

bool render_needed(fs::path const& input, ExportOptions const& options, nlohmann::json const& side_file)
{
    return options.auto_zoom || options.show_clicks || (options.webcam && metadata_readable(webcam_side_path(input))) || options.show_keys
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
    if (!metadata_readable(input))
        return AppError::message("원본 파일을 찾을 수 없습니다.");
    {
        std::error_code ignored;
        if (output.has_parent_path())
            fs::create_directories(output.parent_path(), ignored);
    }

    // Read once: it decides whether the render runs, and the render draws from it.
    auto side_file = read_cursor_side_file(input.string());
    bool const render = render_needed(input, options, side_file);
    auto const plan = plan_export(options.format, render);
    if ((plan.way != ExportWay::Copy || trimmed(options)) && same_file(input, output))
        return AppError::io(static_cast<int>(std::errc::invalid_argument));

    // The render's images are made while the recording is probed, each run being mostly
    // ffmpeg's own start.
    auto const intermediate = path_with_extension(output, "processed.mp4");
    std::optional<StudioImages> images;
    if (render)
        images.emplace(options, side_file, intermediate);
    auto const probed = probe_input_facts(input);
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
        VIMLO_TRY(copy_recording(input, options, output, progress, app));
        break;
    case ExportWay::GifFromRecording:
        VIMLO_TRY(write_gif(input, options, output, SourceKind::Recording, progress));
        break;
    case ExportWay::WebmFromRecording:
        VIMLO_TRY(write_webm(input, options, output, SourceKind::Recording, progress));
        break;
    case ExportWay::RenderThenGif:
    case ExportWay::RenderThenWebm:
    case ExportWay::RenderThenMove:
        VIMLO_TRY(render_and_finish(input, options, intermediate, output, plan.way, progress, StudioInput { probed, std::move(side_file) }, *images));
        break;
    }
    return media_info_of(output, known_output_size(plan.way, options, probed));
}

Result<MediaInfo> commands::export_recording(AppHandle& app, std::string const& input, ExportOptions const& options, std::string const& out_path)
{
    return vimlo::export_recording(app, input, options, out_path);
}

} // namespace vimlo
