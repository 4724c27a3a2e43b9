/*
 * Runs the argument lists through ffmpeg, one progress pass per run. Both writers go through one
 * helper, which returns the error before anything starts when no ffmpeg command can be had.
 */
#include "export/writers.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/run.h"

namespace vimlo {

namespace {

Result<void> run_with_progress(ExportProgress& progress, Arguments const& arguments)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args(arguments);
    return run_ffmpeg_with_progress(progress, std::move(command));
}

} // namespace

Result<void> write_webm(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& output,
    SourceKind kind, ExportProgress& progress)
{
    return run_with_progress(progress, threaded_webm_arguments(source, options, output, kind));
}

Result<void> write_gif(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& output,
    std::filesystem::path const& palette, SourceKind kind, ExportProgress& progress)
{
    // The second run reads the palette file this one writes, so the order is fixed and a failure
    // here ends the export.
    VIMLO_TRY(run_with_progress(progress, gif_palette_arguments(source, options, palette, kind)));
    return run_with_progress(progress, gif_frames_arguments(source, options, palette, output, kind));
}

} // namespace vimlo
