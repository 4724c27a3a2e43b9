/*
 * Gathers what a studio render depends on into one StudioFacts, lets a builder turn that into
 * arguments and runs ffmpeg with progress. The still images come from short runs of their own,
 * started once the cursor side file is known and waited for just before the command is built. One
 * overload opens and probes the recording itself, then goes on into the one that takes these
 * results ready made. The opened files and the image files have to outlive the final run.
 */
#include "export/studio_render.h"

#include "export/export_paths.h"
#include "export/export_target.h"
#include "export/studio_graph.h"
#include "export/track_paths.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/reading_bound.h"
#include "ffmpeg/run.h"
#include "library/library_commands.h"

#include <algorithm>
#include <system_error>
#include <thread>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

// Makes one still image; a failure only leaves its effect out.
bool make_image(Arguments const& arguments)
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return false;
    command.value().args(arguments);
    return run_ffmpeg(std::move(command.value())).is_ok();
}

// The image's run on its own thread; on this one when no thread can be started.
std::future<bool> start_image(Arguments arguments)
{
    try {
        return std::async(std::launch::async, make_image, std::move(arguments));
    } catch (std::system_error const&) {
        return std::async(std::launch::deferred, make_image, std::move(arguments));
    }
}

// Measured in the recording's own time, before any speed change. With a trim end set the length is
// not looked at: 5 to 20 gives 15. Without one, a length of 60 and a start of 12.5 give 47.5, and
// a start of 70 gives 0 rather than a negative range.
std::optional<double> selected_range_seconds(ExportOptions const& options, double length)
{
    if (trim_end_set(options.trim_start, options.trim_end))
        return static_cast<double>(options.trim_end - options.trim_start);
    // Written as a negation so that a NaN length counts as unknown too.
    if (!(length > 0))
        return std::nullopt;
    return std::max(length - std::max(static_cast<double>(options.trim_start), 0.0), 0.0);
}

} // namespace

namespace {

// The image's file and the run that fills it; none when no file could be made, which only
// leaves its effect out.
template<typename MakeArguments>
std::optional<StudioImages::Image> start_image_beside(fs::path const& beside, std::string_view role, MakeArguments arguments_for)
{
    auto file = own_file_beside(beside, role);
    if (file.is_error())
        return std::nullopt;
    // The path is taken before release_value gives the file up to the Image.
    auto arguments = arguments_for(file.value().path());
    return StudioImages::Image { file.release_value(), start_image(std::move(arguments)) };
}

} // namespace

// The ring is started only when at least one click falls in the trim window; the cursor depends on
// the side file alone, not on an option.
StudioImages::StudioImages(ExportOptions const& options, nlohmann::json const& side_file, fs::path const& beside)
{
    if (options.show_clicks && !take_clicks(side_file, options.trim_start, options.trim_end).empty())
        m_ring = start_image_beside(beside, "ring.png", ring_image_arguments);
    if (side_file_nocursor(side_file))
        m_cursor = start_image_beside(beside, "cursor.png", cursor_image_arguments);
}

StudioImages::~StudioImages()
{
    // A run still writing its file is waited for before the file goes.
    for (auto* image : { &m_ring, &m_cursor })
        if (*image && (*image)->made.valid())
            (*image)->made.wait();
}

// Waits for the ring, then the cursor. get() empties each future, so a second call would report
// both images as not made. The files stay with this object, which must therefore live until the
// render has read them.
void StudioImages::wait_into(StudioFacts& facts)
{
    auto const made = [](std::optional<Image>& image) -> std::optional<fs::path> {
        if (!image)
            return std::nullopt;
        bool const ok = image->made.valid() ? image->made.get() : false;
        return ok ? std::optional(image->file.path()) : std::nullopt;
    };
    facts.ring_image = made(m_ring);
    facts.cursor_image = made(m_cursor);
}

Result<void> render_studio_mp4(fs::path const& recording, ExportOptions const& options, fs::path const& output, ExportProgress& progress,
    StudioInput input, StudioImages& images)
{
    return render_studio_mp4_with(studio_arguments, recording, options, output, progress, std::move(input), images);
}

Result<void> render_studio_mp4_with(StudioBuilder builder, fs::path const& recording, ExportOptions const& options, fs::path const& output,
    ExportProgress& progress, StudioInput input, StudioImages& images)
{
    StudioFacts facts;
    facts.encoder = h264_encoder();
    auto command = VIMLO_TRY(ffmpeg_command());
    facts.encoder_quality = encoder_quality_args(facts.encoder);
    auto const size = input.probed.size_or_fallback();
    facts.width = size.width;
    facts.height = size.height;
    facts.side_file = std::move(input.side_file);
    // Has to come before the builder is called, since the paths of the finished images are part of
    // the facts.
    images.wait_into(facts);
    if (options.webcam)
        facts.webcam = input.webcam;
    facts.recording_has_audio = input.probed.has_audio;
    facts.range_seconds = selected_range_seconds(options, input.probed.duration_seconds);
    // hardware_concurrency may return 0, which in the facts would mean leaving the choice to
    // ffmpeg.
    facts.filter_threads = std::max(std::thread::hardware_concurrency(), 1u);

    command.args(builder(recording, options, output, facts));
    return run_ffmpeg_with_progress(progress, std::move(command));
}

Result<void> render_studio_mp4_with(StudioBuilder builder, fs::path const& recording, ExportOptions const& options, fs::path const& output,
    ExportProgress& progress)
{
    // The source and the webcam file are locals of this function because their held paths are used
    // until the render at the end returns.
    auto const source = VIMLO_TRY(platform::RegularFile::open(recording, platform::Links::Refuse));
    std::optional<platform::RegularFile> webcam;
    if (options.webcam)
        webcam = open_webcam_side_file(recording.string());
    StudioInput input;
    if (webcam)
        input.webcam = webcam->held_path();
    input.side_file = read_cursor_side_file(recording.string(), [&] {
        ReadingRunBound const bound;
        return std::optional<double>(probe_duration(source.held_path()));
    });
    // Started before the probe so that both go on at once. The constructor keeps no reference to
    // the side file, so the input can be moved on afterwards.
    StudioImages images(options, input.side_file, output);
    {
        // The block ends the bound before the render's own run begins.
        ReadingRunBound const bound;
        input.probed = probe_input_facts(source.held_path());
    }
    return render_studio_mp4_with(builder, source.held_path(), options, output, progress, std::move(input), images);
}

} // namespace vimlo
