#include "export/studio_render.h"

#include "export/export_paths.h"
#include "export/studio_graph.h"
#include "export/track_paths.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/run.h"
#include "lib/utf8.h"
#include "library/library_commands.h"

#include <algorithm>
#include <thread>
#include <variant>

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

// Whether ffmpeg's description of the recording lists a sound stream; false when it cannot ask.
bool has_audio(fs::path const& recording)
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return false;
    command.value().args({ "-hide_banner", "-i", recording.string() }).set_stdout(platform::Stdio::pipe()).set_stderr(platform::Stdio::pipe());
    auto output = command.value().output();
    auto const* ran = std::get_if<platform::Output>(&output);
    return ran && utf8_lossy(ran->stderr_bytes).find("Audio:") != std::string::npos;
}

std::optional<double> selected_range_seconds(fs::path const& recording, ExportOptions const& options)
{
    if (trim_end_set(options.trim_start, options.trim_end))
        return static_cast<double>(options.trim_end - options.trim_start);
    double const length = probe_duration(recording);
    if (!(length > 0))
        return std::nullopt;
    return std::max(length - std::max(static_cast<double>(options.trim_start), 0.0), 0.0);
}

// Removes the images this render tried to make, whatever the main run did.
class TemporaryImages {
public:
    TemporaryImages() = default;
    TemporaryImages(TemporaryImages const&) = delete;
    TemporaryImages& operator=(TemporaryImages const&) = delete;
    ~TemporaryImages()
    {
        for (auto const& path : m_paths) {
            std::error_code ignored;
            fs::remove(path, ignored);
        }
    }
    void add(fs::path path) { m_paths.push_back(std::move(path)); }

private:
    std::vector<fs::path> m_paths;
};

} // namespace

Result<void> render_studio_mp4(fs::path const& recording, ExportOptions const& options, fs::path const& output, ExportProgress& progress)
{
    return render_studio_mp4_with(studio_arguments, recording, options, output, progress);
}

Result<void> render_studio_mp4_with(StudioBuilder builder, fs::path const& recording, ExportOptions const& options, fs::path const& output,
    ExportProgress& progress)
{
    StudioFacts facts;
    facts.encoder = h264_encoder();
    auto command = VIMLO_TRY(ffmpeg_command());
    facts.encoder_quality = encoder_quality_args(facts.encoder);
    auto const size = probe_video_size(recording);
    facts.width = size.width;
    facts.height = size.height;
    facts.side_file = read_cursor_side_file(recording.string());

    TemporaryImages images;
    if (options.show_clicks && !take_clicks(facts.side_file, options.trim_start, options.trim_end).empty()) {
        auto ring = path_with_extension(output, "ring.png");
        images.add(ring);
        if (make_image(ring_image_arguments(ring)))
            facts.ring_image = ring;
    }
    if (side_file_nocursor(facts.side_file)) {
        auto cursor = path_with_extension(output, "cursor.png");
        images.add(cursor);
        if (make_image(cursor_image_arguments(cursor)))
            facts.cursor_image = cursor;
    }
    if (options.webcam && metadata_readable(webcam_side_path(recording)))
        facts.webcam = webcam_side_path(recording);
    if (speed_factor(options.speed))
        facts.recording_has_audio = has_audio(recording);
    facts.range_seconds = selected_range_seconds(recording, options);
    facts.filter_threads = std::max(std::thread::hardware_concurrency(), 1u);

    command.args(builder(recording, options, output, facts));
    return run_ffmpeg_with_progress(progress, std::move(command));
}

} // namespace vimlo
