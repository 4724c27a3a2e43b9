#include "ffmpeg/probes.h"

#include "ffmpeg/diagnostics_text.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/quiet_run.h"
#include "lib/decimal_text.h"
#include "lib/json_depth.h"

#include <charconv>
#include <cmath>
#include <variant>

namespace vimlo {

namespace {

constexpr VideoSize fallback_size { 1920, 1080 };

bool frame_side_fits(std::uint64_t side) { return side >= 16 && side <= 20000; }

std::optional<double> parse_seconds(std::string_view text)
{
    text = trim_ascii_space(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) || value < 0)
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

std::string_view string_member(nlohmann::json const& object, char const* key)
{
    auto const member = object.find(key);
    if (member == object.end() || !member->is_string())
        return {};
    return member->get_ref<std::string const&>();
}

std::optional<std::uint32_t> frame_side_member(nlohmann::json const& object, char const* key)
{
    auto const member = object.find(key);
    if (member == object.end() || !member->is_number_unsigned() || !frame_side_fits(member->get<std::uint64_t>()))
        return std::nullopt;
    return static_cast<std::uint32_t>(member->get<std::uint64_t>());
}

// "hh:mm:ss.cc" up to the first comma of a "Duration:" line; none for "N/A". ffmpeg writes each
// part in digits, the seconds with a fraction after a point; a sign, an exponent or "inf" is
// no length it wrote, and neither is one too long to be held.
std::optional<double> dump_duration(std::string_view value)
{
    value = trim_ascii_space(value.substr(0, value.find(',')));
    double seconds = 0;
    for (int part = 0; part < 3; ++part) {
        auto const colon = value.find(':');
        if ((part < 2) == (colon == std::string_view::npos))
            return std::nullopt;
        auto const number = value.substr(0, colon);
        auto const point = part == 2 ? number.find('.') : std::string_view::npos;
        auto const whole = number.substr(0, point);
        auto const fraction = point == std::string_view::npos ? std::string_view("0") : number.substr(point + 1);
        if (whole.empty() || fraction.empty() || !is_decimal_digits(whole) || !is_decimal_digits(fraction))
            return std::nullopt;
        double read = 0;
        if (std::from_chars(number.data(), number.data() + number.size(), read, std::chars_format::fixed).ec != std::errc())
            return std::nullopt;
        seconds = seconds * 60 + read;
        value.remove_prefix(colon == std::string_view::npos ? value.size() : colon + 1);
    }
    if (!std::isfinite(seconds))
        return std::nullopt;
    return seconds;
}

// The first token written W x H with both sides in range, tokens split at " ,()[]"; a codec
// tag written as 0x and hexadecimal digits gives a width of 0 and is passed over.
std::optional<VideoSize> dump_frame_size(std::string_view stream)
{
    while (!stream.empty()) {
        auto const end = stream.find_first_of(" ,()[]");
        std::string_view const token = stream.substr(0, end);
        if (auto const x = token.find('x'); x != std::string_view::npos) {
            auto const width = parse_unsigned(token.substr(0, x));
            auto const height = parse_unsigned(token.substr(x + 1));
            if (width && height && frame_side_fits(*width) && frame_side_fits(*height))
                return VideoSize { *width, *height };
        }
        if (end == std::string_view::npos)
            break;
        stream.remove_prefix(end + 1);
    }
    return std::nullopt;
}

enum class Reading {
    CutAtTheDeadline, // ended with the deadline of this thread: its caller sees that nothing is known
    Whole,            // run to its end: its caller's fallback would pass for a reading
};

struct ProbeRun {
    std::optional<platform::Output> output; // none when the program did not run to its end
    bool cut_short { false };               // a deadline of this thread ended it, or kept it from starting
};

ProbeRun run_probe(platform::Command probe, Reading reading)
{
    if (reading == Reading::Whole) {
        auto outcome = probe.output();
        if (auto* whole = std::get_if<platform::Output>(&outcome))
            return { std::move(*whole) };
        return {};
    }
    auto cut = run_for_output(std::move(probe));
    if (cut.is_ok())
        return { cut.release_value() };
    return { std::nullopt, child_run_deadline_passed() };
}

StreamFacts read_stream_facts(std::filesystem::path const& path, MediaFormat format, Reading reading)
{
    auto probe = ffprobe_command();
    probe.args(ffprobe_facts_args(path, format));
    probe.set_stdout(platform::Stdio::pipe());
    auto const answer = run_probe(std::move(probe), reading);
    if (answer.output) {
        bool const answered = answer.output->status.is_ok() && answer.output->status.value().success();
        return answered ? stream_facts_from_ffprobe(answer.output->stdout_bytes) : StreamFacts {};
    }
    if (answer.cut_short)
        return {};
    // Only where no ffprobe can be started, an ffmpeg installed without it, is ffmpeg read.
    auto ffmpeg = ffmpeg_command();
    if (ffmpeg.is_error())
        return {};
    auto& dump = ffmpeg.value();
    dump.args(input_dump_args(path, format));
    dump.set_stdout(platform::Stdio::pipe());
    dump.set_stderr(platform::Stdio::pipe());
    auto const run = run_probe(std::move(dump), reading);
    // ffmpeg without an output file always exits with an error; only the text matters.
    return run.output ? stream_facts_from_input_dump(run.output->stderr_bytes, path.string()) : StreamFacts {};
}

} // namespace

std::vector<std::string> ffprobe_facts_args(std::filesystem::path const& path, MediaFormat format)
{
    std::vector<std::string> args { "-v", "error", "-show_entries", "format=duration:stream=codec_type,width,height", "-of", "json" };
    auto const input = media_input(path, format);
    args.insert(args.end(), input.begin(), input.end());
    return args;
}

StreamFacts stream_facts_from_ffprobe(std::string_view answer)
{
    auto const document = parse_json_document(answer);
    if (!document || !document->is_object())
        return {};
    StreamFacts facts;
    if (auto const format = document->find("format"); format != document->end() && format->is_object())
        facts.duration_seconds = parse_seconds(string_member(*format, "duration"));
    auto const streams = document->find("streams");
    if (streams == document->end() || !streams->is_array())
        return facts;
    for (auto const& stream : *streams) {
        if (!stream.is_object())
            continue;
        auto const type = string_member(stream, "codec_type");
        if (type == "audio")
            facts.has_audio = true;
        if (type != "video")
            continue;
        facts.has_video = true;
        auto const width = frame_side_member(stream, "width");
        auto const height = frame_side_member(stream, "height");
        if (!facts.video_size && width && height)
            facts.video_size = VideoSize { *width, *height };
    }
    return facts;
}

std::vector<std::string> input_dump_args(std::filesystem::path const& path, MediaFormat format)
{
    std::vector<std::string> args { "-hide_banner" };
    auto const input = media_input(path, format);
    args.insert(args.end(), input.begin(), input.end());
    return args;
}

StreamFacts stream_facts_from_input_dump(std::string_view diagnostics, std::string_view input)
{
    auto const own = without_given_text(diagnostics, input);
    StreamFacts facts;
    for_each_line(own, [&](std::string_view line) {
        // The input's facts stand two blanks in; its metadata and its chapters, and the lines a
        // metadata value with line breaks goes on to, stand deeper.
        if (!line.starts_with("  ") || line.size() < 3 || line[2] == ' ')
            return false;
        line.remove_prefix(2);
        constexpr std::string_view duration = "Duration:";
        if (line.starts_with(duration)) {
            if (!facts.duration_seconds)
                facts.duration_seconds = dump_duration(line.substr(duration.size()));
            return false;
        }
        if (!line.starts_with("Stream #"))
            return false;
        constexpr std::string_view video = ": Video: ";
        if (auto const at = line.find(video); at != std::string_view::npos) {
            facts.has_video = true;
            if (!facts.video_size)
                facts.video_size = dump_frame_size(line.substr(at + video.size()));
        } else if (line.find(": Audio: ") != std::string_view::npos) {
            facts.has_audio = true;
        }
        return false;
    });
    return facts;
}

StreamFacts probe_stream_facts(std::filesystem::path const& path, MediaFormat format)
{
    return read_stream_facts(path, format, Reading::CutAtTheDeadline);
}

InputFacts probe_input_facts(std::filesystem::path const& path)
{
    auto const facts = probe_stream_facts(path);
    return InputFacts { facts.video_size, facts.duration_seconds.value_or(0), facts.has_audio, facts.has_video };
}

MediaFacts probe_media_facts(std::filesystem::path const& path)
{
    auto const facts = probe_stream_facts(path);
    return MediaFacts { facts.has_video, facts.duration_seconds.value_or(0) };
}

double probe_duration(std::filesystem::path const& path)
{
    return probe_stream_facts(path).duration_seconds.value_or(0);
}

VideoSize probe_video_size(std::filesystem::path const& path, MediaFormat format)
{
    // Its fallback cannot be told from a frame size read; it reads a header only.
    return read_stream_facts(path, format, Reading::Whole).video_size.value_or(fallback_size);
}

} // namespace vimlo
