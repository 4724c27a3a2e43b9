#include "ffmpeg/container_duration.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/quiet_run.h"
#include "lib/decimal_text.h"

#include <charconv>
#include <variant>

namespace vimlo {

namespace {

std::filesystem::path ffprobe_beside(std::filesystem::path const& ffmpeg)
{
    if (!ffmpeg.has_parent_path())
        return "ffprobe";
    auto name = ffmpeg.filename().string();
    if (auto const at = name.find("ffmpeg"); at != std::string::npos)
        name.replace(at, 6, "ffprobe");
    return ffmpeg.parent_path() / name;
}

std::optional<std::string> ffprobe_answer(std::filesystem::path const& media)
{
    auto const& ffmpeg = ffmpeg_path();
    if (!ffmpeg)
        return std::nullopt;
    platform::Command probe(ffprobe_beside(*ffmpeg));
    probe.args({ "-v", "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
        media.string() });
    probe.set_stdout(platform::Stdio::pipe());
    probe.set_stderr(platform::Stdio::null());
    auto output = run_for_output(std::move(probe));
    if (output.is_error() || output.value().status.is_error() || !output.value().status.value().success())
        return std::nullopt;
    return std::move(output.value().stdout_bytes);
}

}

std::optional<double> duration_from_ffprobe(std::string_view answer)
{
    answer = trim_ascii_space(answer);
    double seconds = 0;
    auto const [end, error] = std::from_chars(answer.data(), answer.data() + answer.size(), seconds);
    if (answer.empty() || error != std::errc() || end != answer.data() + answer.size() || !(seconds >= 0))
        return std::nullopt;
    return seconds;
}

std::optional<double> probe_container_duration(std::filesystem::path const& media)
{
    if (auto answer = ffprobe_answer(media)) {
        if (auto seconds = duration_from_ffprobe(*answer))
            return seconds;
    }
    double const hundredths = probe_duration(media);
    if (hundredths > 0)
        return hundredths;
    return std::nullopt;
}

} // namespace vimlo
