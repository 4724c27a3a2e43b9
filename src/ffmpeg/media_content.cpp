#include "ffmpeg/media_content.h"

#include "ffmpeg/diagnostics_text.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_input.h"
#include "ffmpeg/quiet_run.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <variant>

namespace vimlo {

namespace {

// The last value that the progress report gives `key`, 0 when it gives none or "N/A".
std::int64_t last_value(std::string_view progress, std::string_view key)
{
    std::int64_t value = 0;
    while (!progress.empty()) {
        auto const end = progress.find('\n');
        auto line = progress.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            auto const text = line.substr(key.size() + 1);
            std::int64_t read = 0;
            auto const [at, error] = std::from_chars(text.data(), text.data() + text.size(), read);
            value = error == std::errc() && at == text.data() + text.size() ? read : 0;
        }
        if (end == std::string_view::npos)
            break;
        progress.remove_prefix(end + 1);
    }
    return value;
}

bool finished_reading(std::string_view progress)
{
    return progress.find("progress=end") != std::string_view::npos;
}

// The stream that a reading of that kind copies.
char const* stream_map(StreamKind kind)
{
    return kind == StreamKind::Video ? "0:v:0" : "0:a:0";
}

// ffmpeg's own line for a file it read that holds no stream of the kind asked for.
bool says_no_such_stream(std::string_view own_words, StreamKind kind)
{
    return has_line(own_words, std::string("Stream map '") + stream_map(kind) + "' matches no streams.");
}

// ffmpeg's line for a file it cannot make sense of, one cut off before its first frame or one
// damaged anywhere: the file's path (taken out), a colon and the reason.
bool says_unreadable(std::string_view own_words)
{
    return has_line(own_words, ": Invalid data found when processing input");
}

} // namespace

std::uint64_t bytes_before_any_content(StreamKind kind)
{
    // A segment's header is some 800 bytes, and 1024 bytes or less are no output; the sound
    // files of a take are WAV files with the plain 44-byte header.
    return kind == StreamKind::Video ? 1024 : 44;
}

std::optional<bool> content_verdict(platform::ExitStatus status, std::string_view progress, std::string_view diagnostics,
    std::string_view input, StreamKind kind, std::uint64_t file_bytes)
{
    bool const found = kind == StreamKind::Video ? last_value(progress, "frame") > 0 : last_value(progress, "out_time_us") > 0;
    if (found)
        return true;
    if (status.signalled)
        return std::nullopt;
    if (status.code == 0)
        return finished_reading(progress) ? std::optional(false) : std::nullopt;
    auto const own_words = without_given_text(diagnostics, input);
    if (says_no_such_stream(own_words, kind))
        return false;
    // A file that is no larger than a header cannot hold a frame, whatever ffmpeg made of it.
    if (says_unreadable(own_words) && file_bytes <= bytes_before_any_content(kind))
        return false;
    return std::nullopt;
}

Result<bool> ffmpeg_finds_content(std::filesystem::path const& path, StreamKind kind)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    // Packets are copied, never decoded: reading an hour of video takes seconds.
    command.args({ "-hide_banner", "-nostdin", "-loglevel", "error" });
    command.args(media_input(path, kind == StreamKind::Video ? MediaFormat::Mp4 : MediaFormat::Wav));
    command.args({ "-map", stream_map(kind), "-c", "copy", "-f", "null", "-progress", "pipe:1", "-nostats", "-" });
    command.set_stdout(platform::Stdio::pipe());
    command.set_stderr(platform::Stdio::pipe());
    // An exit that cuts the reading short has shown nothing: the timed-out error.
    auto const output = VIMLO_TRY(run_for_output(std::move(command)));
    if (output.status.is_error())
        return output.status.error();
    std::error_code error;
    auto const bytes = std::filesystem::file_size(path, error);
    auto const verdict = content_verdict(output.status.value(), output.stdout_bytes, output.stderr_bytes, path.string(), kind,
        error ? std::numeric_limits<std::uint64_t>::max() : bytes);
    if (!verdict)
        return AppError::message("ffmpeg could not read " + path.filename().string());
    return *verdict;
}

} // namespace vimlo
