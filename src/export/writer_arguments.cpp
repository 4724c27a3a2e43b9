/*
 * Builds ffmpeg argument lists as plain data; nothing here starts a process. Each list grows from
 * the common head in command-line order, because ffmpeg applies an option to the input that
 * follows it, or to the output once the last input is given. So the seek goes before the source
 * and the length after the inputs. A Recording source is trimmed and scaled here, while a Rendered
 * one skips both, since they would otherwise be applied twice.
 */
#include "export/writer_arguments.h"

#include "export/number_text.h"
#include "export/track_paths.h"
#include "ffmpeg/image_file_args.h"
#include "ffmpeg/media_input.h"

#include <algorithm>
#include <cmath>

namespace vimlo {

namespace {

void append(Arguments& arguments, Arguments const& more) { arguments.insert(arguments.end(), more.begin(), more.end()); }

} // namespace

Arguments processing_head() { return { "-y", "-hide_banner", "-loglevel", "error" }; }

Arguments seek_arguments(ExportOptions const& options)
{
    if (options.trim_start > 0.01f)
        return { "-ss", fixed3(options.trim_start) };
    return {};
}

// Seeking ahead of the input restarts the timestamps at zero, so a length is given and not an end
// time: a trim from 2 to 5 gives 3.
Arguments length_arguments(ExportOptions const& options)
{
    if (trim_end_set(options.trim_start, options.trim_end))
        return { "-t", fixed3(options.trim_end - options.trim_start) };
    return {};
}

std::optional<std::string> scale_filter(float factor)
{
    if (std::fabs(factor - 1) < 0.01f)
        return std::nullopt;
    // Halving, truncating and doubling keeps both sides even, as 4:2:0 video needs: 1920x1080 at
    // 0.33 is 633.6 by 356.4 and comes out as 632x356.
    auto const s = shortest(factor);
    return "scale=trunc(iw*" + s + "/2)*2:trunc(ih*" + s + "/2)*2:flags=lanczos";
}

// Inserted replacements are not scanned again, so a replacement may contain the character itself.
std::string replace_char(std::string_view text, char character, std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == character)
            result += replacement;
        else
            result += c;
    }
    return result;
}

// Copied packets cannot pass through a filter, so options.scale has no effect here and the cut
// depends on where keyframes lie.
Arguments copy_trimmed_arguments(std::filesystem::path const& input, ExportOptions const& options, std::filesystem::path const& output)
{
    auto arguments = processing_head();
    append(arguments, seek_arguments(options));
    append(arguments, media_input(input, MediaFormat::Mp4));
    append(arguments, length_arguments(options));
    append(arguments, { "-c", "copy", "-movflags", "+faststart", output.string() });
    return arguments;
}

std::uint32_t webm_crf(std::uint32_t quality)
{
    // Signed, so that a very large quality goes below zero and is clamped to 15 where an unsigned
    // difference would wrap. A quality of 50 gives 40 - 12 = 28.
    std::int64_t const crf = 40 - (25 * static_cast<std::int64_t>(quality)) / 100;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(crf, 15, 40));
}

namespace {

// The WebM list with `encoder_extras` after the video encoder's own options.
Arguments webm_list(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& output, SourceKind kind,
    Arguments const& encoder_extras)
{
    auto arguments = processing_head();
    if (kind == SourceKind::Recording) {
        append(arguments, seek_arguments(options));
        append(arguments, media_input(source, MediaFormat::Mp4));
        append(arguments, length_arguments(options));
        if (auto const filter = scale_filter(options.scale))
            append(arguments, { "-vf", *filter });
    } else {
        append(arguments, media_input(source, MediaFormat::Mp4));
    }
    // The zero bitrate lets crf alone set the quality; any other value would cap it.
    append(arguments, { "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", std::to_string(webm_crf(options.quality)) });
    append(arguments, encoder_extras);
    append(arguments, { "-c:a", "libopus", output.string() });
    return arguments;
}

} // namespace

Arguments webm_arguments(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& output, SourceKind kind)
{
    return webm_list(source, options, output, kind, {});
}

Arguments vp9_threading_arguments() { return { "-row-mt", "1" }; }

Arguments threaded_webm_arguments(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& output, SourceKind kind)
{
    return webm_list(source, options, output, kind, vp9_threading_arguments());
}

// A height of -1 follows the aspect ratio and may be odd, which GIF allows.
std::string gif_scale_step(ExportOptions const& options, SourceKind kind)
{
    if (kind == SourceKind::Recording && !(std::fabs(options.scale - 1) < 0.01f))
        return "scale=iw*" + shortest(options.scale) + ":-1:flags=lanczos";
    return "scale=iw:-1";
}

Arguments gif_palette_arguments(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& palette, SourceKind kind)
{
    auto arguments = processing_head();
    if (kind == SourceKind::Recording)
        append(arguments, seek_arguments(options));
    append(arguments, media_input(source, MediaFormat::Mp4));
    if (kind == SourceKind::Recording)
        append(arguments, length_arguments(options));
    // The same rate and scale as in gif_frames_arguments, so the colours are chosen from the very
    // frames they are later mapped onto.
    append(arguments, { "-vf", "fps=" + std::to_string(options.fps) + "," + gif_scale_step(options, kind) + ",palettegen=stats_mode=diff" });
    append(arguments, literal_image_output(palette));
    return arguments;
}

Arguments gif_frames_arguments(std::filesystem::path const& source, ExportOptions const& options, std::filesystem::path const& palette,
    std::filesystem::path const& output, SourceKind kind)
{
    auto arguments = processing_head();
    if (kind == SourceKind::Recording)
        append(arguments, seek_arguments(options));
    append(arguments, media_input(source, MediaFormat::Mp4));
    append(arguments, literal_image_input(palette));
    // Ahead of the palette input, "-t" would limit the reading of the palette and not the output.
    if (kind == SourceKind::Recording)
        append(arguments, length_arguments(options));
    // [1:v] is the palette, so it must stay the second input.
    append(arguments,
        { "-lavfi",
            "fps=" + std::to_string(options.fps) + "," + gif_scale_step(options, kind) + "[x];[x][1:v]paletteuse=dither=sierra2_4a:diff_mode=rectangle",
            output.string() });
    return arguments;
}

} // namespace vimlo
