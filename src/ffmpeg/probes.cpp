#include "ffmpeg/probes.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/quiet_run.h"
#include "lib/decimal_text.h"
#include "lib/utf8.h"

#include <charconv>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vimlo {

namespace {

constexpr VideoSize fallback_size { 1920, 1080 };

template<typename Visit>
void for_each_line(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        auto const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

std::optional<double> parse_decimal(std::string_view text)
{
    text = trim_ascii_space(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> parse_unsigned(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    std::uint32_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

enum class Reading {
    CutAtTheDeadline, // ended with the deadline of this thread: its caller sees that nothing is known
    Whole,            // run to its end: its caller's fallback would pass for a reading
};

// What "ffmpeg -hide_banner -i path" writes to standard error; none when it cannot run, or is
// cut short.
std::optional<std::string> input_diagnostics(std::filesystem::path const& path, Reading reading = Reading::CutAtTheDeadline)
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return std::nullopt;
    auto& probe = command.value();
    probe.args({ "-hide_banner", "-i", path.string() });
    probe.set_stdout(platform::Stdio::pipe());
    probe.set_stderr(platform::Stdio::pipe());
    std::optional<platform::Output> output;
    if (reading == Reading::Whole) {
        auto outcome = probe.output();
        if (auto* whole = std::get_if<platform::Output>(&outcome))
            output = std::move(*whole);
    } else if (auto cut = run_for_output(std::move(probe)); cut.is_ok()) {
        output = cut.release_value();
    }
    if (!output)
        return std::nullopt;
    // ffmpeg without an output file always exits with an error; only the text matters.
    return utf8_lossy(output->stderr_bytes);
}

} // namespace

double duration_from_diagnostics(std::string_view text)
{
    double result = 0;
    for_each_line(text, [&](std::string_view line) {
        constexpr std::string_view marker = "Duration:";
        auto const at = line.find(marker);
        if (at == std::string_view::npos)
            return false;
        std::string_view value = trim_ascii_space(line.substr(at + marker.size()));
        value = trim_ascii_space(value.substr(0, value.find(',')));
        std::vector<std::string_view> parts;
        while (true) {
            auto const colon = value.find(':');
            parts.push_back(value.substr(0, colon));
            if (colon == std::string_view::npos)
                break;
            value.remove_prefix(colon + 1);
        }
        if (parts.size() != 3)
            return false;
        auto const hours = parse_decimal(parts[0]);
        auto const minutes = parse_decimal(parts[1]);
        auto const seconds = parse_decimal(parts[2]);
        if (!hours || !minutes || !seconds)
            return false;
        result = *hours * 3600 + *minutes * 60 + *seconds;
        return true;
    });
    return result;
}

namespace {

std::optional<VideoSize> find_video_size(std::string_view text)
{
    std::optional<VideoSize> result;
    for_each_line(text, [&](std::string_view line) {
        if (line.find("Video:") == std::string_view::npos)
            return false;
        while (!line.empty()) {
            auto const end = line.find_first_of(" ,()[]");
            std::string_view const token = line.substr(0, end);
            auto const x = token.find('x');
            if (x != std::string_view::npos) {
                auto const width = parse_unsigned(token.substr(0, x));
                auto const height = parse_unsigned(token.substr(x + 1));
                if (width && height && *width >= 16 && *width <= 20000 && *height >= 16 && *height <= 20000) {
                    result = VideoSize { *width, *height };
                    return true;
                }
            }
            if (end == std::string_view::npos)
                break;
            line.remove_prefix(end + 1);
        }
        return false;
    });
    return result;
}

bool names_stream(std::string_view text, std::string_view kind)
{
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        auto const stream = line.find("Stream #");
        found = stream != std::string_view::npos && line.find(kind, stream) != std::string_view::npos;
        return found;
    });
    return found;
}

} // namespace

VideoSize video_size_from_diagnostics(std::string_view text) { return find_video_size(text).value_or(fallback_size); }

MediaFacts media_facts_from_diagnostics(std::string_view text)
{
    MediaFacts facts;
    facts.duration_seconds = duration_from_diagnostics(text);
    facts.has_video = names_stream(text, ": Video: ");
    return facts;
}

InputFacts input_facts_from_diagnostics(std::string_view text)
{
    return InputFacts { find_video_size(text), duration_from_diagnostics(text), names_stream(text, ": Audio: ") };
}

InputFacts probe_input_facts(std::filesystem::path const& path)
{
    auto const text = input_diagnostics(path);
    return text ? input_facts_from_diagnostics(*text) : InputFacts {};
}

MediaFacts probe_media_facts(std::filesystem::path const& path)
{
    auto const text = input_diagnostics(path);
    return text ? media_facts_from_diagnostics(*text) : MediaFacts {};
}

double probe_duration(std::filesystem::path const& path)
{
    auto const text = input_diagnostics(path);
    return text ? duration_from_diagnostics(*text) : 0;
}

VideoSize probe_video_size(std::filesystem::path const& path)
{
    // Its fallback cannot be told from a frame size read; it reads a header only.
    auto const text = input_diagnostics(path, Reading::Whole);
    return text ? video_size_from_diagnostics(*text) : fallback_size;
}

} // namespace vimlo
