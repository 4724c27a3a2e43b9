/*
 * Turns capture settings into a running ffmpeg child that records one segment, and judges from
 * that child's log whether it has really started. The settings are resolved to a rectangle, cut to
 * the screen and to a monitor, and handed to the child as arguments, with its standard error going
 * to a file beside the segment. That log is the link between the two halves: the start polls it
 * for ffmpeg's prompt and takes the time of the first frame from it. A first child that ends
 * before the prompt is replaced by one with the fallback grabber, which writes its log under the
 * same name.
 */
#include "recorder/screen_capture.h"

#include "enumerate/monitors.h"
#include "enumerate/windows.h"
#include "ffmpeg/diagnostics_text.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/locate.h"
#include "lib/decimal_text.h"
#include "lib/utf8.h"
#include "platform/platform.h"
#include "platform/screen_input.h"
#include "recorder/capture_args.h"
#include "recorder/platform_capture_args.h"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace vimlo {

using namespace std::chrono_literals;

namespace {

// In pixels, and applied twice to a region: to the size asked for, before the display is touched,
// and to what is left of it after the cuts. Windows and monitors are not held to it.
constexpr std::int32_t smallest_region_side = 16;

AppError region_too_small()
{
    return AppError::message("선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요.");
}

} // namespace

std::optional<std::int64_t> parse_window_id(std::string_view text)
{
    return parse_signed_decimal(text);
}

Result<ScreenRect> capture_rect(CaptureSettings const& settings, platform::Display& display)
{
    // Any mode other than "region" and "window" falls through to the monitor lookup at the end.
    if (settings.mode == "region") {
        if (!settings.region)
            return AppError::message("녹화할 영역이 선택되지 않았습니다. 먼저 영역을 드래그해서 선택하세요.");
        if (settings.region->width < smallest_region_side || settings.region->height < smallest_region_side)
            return region_too_small();
        return *settings.region;
    }
    if (settings.mode == "window") {
        if (!settings.window_id)
            return AppError::no_source();
        auto const handle = parse_window_id(*settings.window_id);
        if (!handle)
            return AppError::no_source();
        display.restore_and_activate(*handle);
        // Restoring a window takes the window system a moment, and a rectangle read too early
        // could still be that of the window before it was restored. The calling thread sleeps
        // meanwhile, and again when the fallback grabber makes the start resolve its target a
        // second time.
        std::this_thread::sleep_for(200ms);
        auto rect = window_rect(display, *handle);
        if (!rect)
            return AppError::no_source();
        return *rect;
    }
    auto monitor = find_monitor(display, settings.monitor_id);
    if (!monitor)
        return AppError::no_source();
    return *monitor;
}

ScreenRect clip_to_virtual_screen(ScreenRect const& rect, std::optional<platform::Rect> virtual_screen)
{
    // An unknown screen becomes an empty rectangle, so the one test below covers both that and a
    // reported screen without any area.
    platform::Rect screen = virtual_screen.value_or(platform::Rect {});
    if (screen.width < 1 || screen.height < 1)
        screen = platform::Rect { 0, 0, 1920, 1080 };
    // Taken as 64-bit values so that a start plus a length cannot overflow near the ends of the
    // 32-bit range. On a screen from 0 to 1920, a rectangle at x = -100 that is 500 wide comes out
    // at x = 0 and 400 wide.
    auto const clip = [](std::int64_t start, std::int64_t length, std::int64_t screen_start, std::int64_t screen_length,
                          std::int32_t& out_start, std::int32_t& out_length) {
        auto const part = cut_span(start, length, screen_start, screen_length);
        out_start = static_cast<std::int32_t>(part.start); // the larger of two 32-bit values
        out_length = part.length;
    };
    ScreenRect clipped;
    clip(rect.x, rect.width, screen.x, screen.width, clipped.x, clipped.width);
    clip(rect.y, rect.height, screen.y, screen.height, clipped.y, clipped.height);
    return clipped;
}

Result<CaptureTarget> capture_target(CaptureSettings const& settings, platform::Display& display)
{
    auto const rect = VIMLO_TRY(capture_rect(settings, display));
    CaptureTarget target;
    // The rectangle has to be resolved first, since that may restore a window; the cuts then work
    // on where the window stands now.
    target.clipped = clip_to_virtual_screen(rect, display.virtual_screen());
    target.monitors = enumerate_monitors(display);
    target.crop = crop_on_monitor(target.clipped, target.monitors);
    // A region 300 wide at x = 1910 on a lone 1920 by 1080 monitor passes the check on its own
    // size, but keeps 10 columns here and is refused.
    if (settings.mode == "region" && (target.crop.width < smallest_region_side || target.crop.height < smallest_region_side))
        return region_too_small();
    return target;
}

namespace {

// Takes a target already resolved, so that the caller can report the area of the very rectangle
// the child was given, without asking the display again.
Result<CaptureProcess> spawn_capture_of(CaptureTarget const& target, CaptureSettings const& settings,
    std::filesystem::path const& segment, Grabber grabber)
{
    auto command = VIMLO_TRY(ffmpeg_command());

    ScreenCaptureArgs const capture {
        .fps = settings.fps,
        .pointer = settings.smooth_cursor ? MousePointer::Hidden : MousePointer::Drawn,
        .encoder = h264_encoder(),
        .encoder_args = encoder_quality_args(h264_encoder()),
        .segment = segment,
    };
    // The grabber's arguments get the monitor list the crop was computed from, not a fresh one, so
    // a monitor plugged in or moved in between cannot make the two disagree.
    command.args(screen_capture_args(platform::screen_input(), grabber, target.clipped,
        [&] { return target.monitors; }, capture));

    // Has to give the same name as log_path_of, where the start looks for the child's words.
    // Truncating matters for the fallback: a line left by the first child would otherwise be taken
    // for its own.
    auto log_path = segment;
    log_path.replace_extension("log");
    auto log = platform::create_truncated(log_path);
    // A log that cannot be created does not stop the recording. With nothing to read, the start
    // then waits out its patience unless the child ends, and the first frame's time stays unknown.
    auto standard_error = log.is_ok() ? platform::Stdio::file(log.release_value()) : platform::Stdio::null();
    return CaptureProcess::spawn(std::move(command), std::move(standard_error));
}

} // namespace

// Answers as soon as the child is spawned; whether it grabs anything is for start_screen_segment
// to find out.
Result<CaptureProcess> spawn_screen_capture(CaptureSettings const& settings, std::filesystem::path const& segment,
    Grabber grabber, platform::Display& display)
{
    auto const target = VIMLO_TRY(capture_target(settings, display));
    return spawn_capture_of(target, settings, segment, grabber);
}

Result<CaptureProcess> spawn_screen_capture(CaptureSettings const& settings, std::filesystem::path const& segment,
    Grabber grabber)
{
    return spawn_screen_capture(settings, segment, grabber, platform::system_platform().display);
}

std::string capture_log_tail(std::string_view log)
{
    std::vector<std::string_view> lines;
    while (!log.empty()) {
        auto const end = log.find('\n');
        std::string_view line = log.substr(0, end);
        // A carriage return is dropped as half of a line ending, so one at the end of an
        // unfinished last line stays.
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        log.remove_prefix(end + 1);
    }
    std::string tail;
    // Four lines a, b, c, d give first = 1 and the tail "b | c | d"; with three or fewer all are
    // kept. A newline at the log's end adds no empty line, because the loop above stops once
    // nothing follows it.
    std::size_t const first = lines.size() > 3 ? lines.size() - 3 : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first)
            tail += " | ";
        tail += lines[i];
    }
    return tail;
}

namespace {

// Where the first line that begins with `prefix` begins; npos when none does.
std::size_t first_line_starting(std::string_view text, std::string_view prefix)
{
    for (std::size_t at = 0; at < text.size();) {
        if (text.substr(at).starts_with(prefix))
            return at;
        auto const end = text.find('\n', at);
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }
    return std::string_view::npos;
}

// Decimal seconds of the Unix wall clock, microseconds at most kept; none for anything else,
// and for a time the clock cannot hold: past its range (some 292 years on either side of 1970)
// no frame was grabbed.
std::optional<std::chrono::system_clock::time_point> wall_clock_time(std::string_view text)
{
    auto const point = text.find('.');
    auto const whole_text = text.substr(0, point);
    auto const fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!is_decimal_digits(whole_text) || !is_decimal_digits(fraction))
        return std::nullopt;
    // One second short of the clock's end, so that the fraction added still fits.
    constexpr auto latest_second
        = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::duration::max()).count() - 1;
    auto const whole = parse_signed_decimal(whole_text);
    // Zero is refused as well: a start of 0.000000 comes from an input that counts from its own
    // beginning, not from the wall clock.
    if (!whole || *whole <= 0 || *whole > latest_second)
        return std::nullopt;
    // Padded on the right, since these are decimal places: "5" becomes "500000", half a second,
    // and a seventh digit is cut off, not rounded. For "1797388998.394323" this yields 394323
    // microseconds on top of the whole seconds.
    std::string digits(fraction.substr(0, 6));
    digits.resize(6, '0');
    auto const microseconds = parse_signed_decimal(digits).value_or(0);
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(*whole) + std::chrono::microseconds(microseconds)));
}

} // namespace

std::optional<std::chrono::system_clock::time_point> first_frame_in_capture_log(std::string_view log)
{
    // The line after "Input #0, x11grab, from ':0+0,0':" is the input's
    // "  Duration: N/A, start: 1797388998.394323, bitrate: 1990656 kb/s". ffmpeg opens its input
    // before its output, so no line that repeats the segment's path (which the user's folder
    // names make up) comes before these two.
    auto const input = first_line_starting(log, "Input #0, ");
    if (input == std::string_view::npos)
        return std::nullopt;
    auto const header_end = log.find('\n', input);
    if (header_end == std::string_view::npos)
        return std::nullopt;
    auto line = log.substr(header_end + 1);
    // The log may be read while ffmpeg is writing it. A number broken off halfway, such as
    // "17973", would still parse, as a time long past, so the line counts only once its newline is
    // there.
    auto const line_end = line.find('\n');
    if (line_end == std::string_view::npos)
        return std::nullopt; // the line is not complete yet
    line = line.substr(0, line_end);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    constexpr std::string_view start = ", start: ";
    auto const key = line.find(start);
    if (!line.starts_with("  Duration: ") || key == std::string_view::npos)
        return std::nullopt;
    auto const value = line.substr(key + start.size());
    return wall_clock_time(value.substr(0, value.find(',')));
}

// The prompt stays in the log after the child has ended, so a true answer does not say that the
// child is still alive; callers have to ask the process for that.
bool capture_log_says_running(std::string_view log, std::filesystem::path const& segment)
{
    // The segment's path, which ffmpeg repeats in what it says of the output, is taken out
    // first: only ffmpeg's own line counts.
    return has_line(without_given_text(log, segment.string()), "Press [q] to stop, [?] for help");
}

namespace {

constexpr auto default_patience = 10s;
constexpr auto log_poll_interval = 10ms;

std::filesystem::path log_path_of(std::filesystem::path const& segment)
{
    auto log_path = segment;
    log_path.replace_extension("log");
    return log_path;
}

// A file that is missing or fails to read gives an empty text, which the watch treats like a child
// that has said nothing yet.
std::string read_log(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::string text { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (file.bad())
        return {};
    // Kept as bytes: its lines about the output repeat the segment's path, whatever the folder's
    // name is made of, and the lines read here are ffmpeg's own ASCII words.
    return text;
}

// The time can be set only with Running, and may be missing even then, when the log holds no
// usable start.
struct StartWatch {
    enum class Outcome { Running, Exited, Silent } outcome;
    std::optional<std::chrono::system_clock::time_point> first_frame_at;
};

// Watches the child's log until it says that it encodes, it ends, or the patience runs out.
StartWatch watch_start(CaptureProcess& process, std::filesystem::path const& segment, std::chrono::milliseconds patience)
{
    auto const log_path = log_path_of(segment);
    auto const deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        // The log is looked at before the process and the clock, so a prompt already written wins
        // over an exit or a deadline, and even a patience of zero gets one full look.
        auto const log = read_log(log_path);
        if (capture_log_says_running(log, segment))
            return { StartWatch::Outcome::Running, first_frame_in_capture_log(log) };
        auto status = process.try_wait();
        if (status.is_ok() && status.value()) // a failed query counts as running
            return { StartWatch::Outcome::Exited, std::nullopt };
        if (std::chrono::steady_clock::now() >= deadline)
            return { StartWatch::Outcome::Silent, std::nullopt };
        std::this_thread::sleep_for(log_poll_interval);
    }
}

} // namespace

Result<CaptureSegment> start_screen_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index, platform::Display& display)
{
    return start_screen_segment(settings, session_dir, index, display, default_patience);
}

Result<CaptureSegment> start_screen_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index, platform::Display& display, std::chrono::milliseconds patience)
{
    // Padded to three digits: index 7 gives seg-007.mp4, while 1000 simply grows to seg-1000.mp4.
    auto const segment = session_dir / fmt::format("seg-{:03}.mp4", index);
    auto const log_path = log_path_of(segment);
    auto target = VIMLO_TRY(capture_target(settings, display));
    auto process = VIMLO_TRY(spawn_capture_of(target, settings, segment, Grabber::First));
    auto area = target.recorded_by(Grabber::First);
    auto watch = watch_start(process, segment, patience);
    // Silent does not lead to the fallback: that child still runs and may be recording, and a
    // second one would write to the same segment file. With the fallback, the whole wait can come
    // close to twice the patience.
    if (watch.outcome == StartWatch::Outcome::Exited) {
        std::error_code ignored;
        // Whatever the dead child wrote must not be taken for the segment. The error is ignored
        // because there may be no file at all.
        std::filesystem::remove(segment, ignored);
        // Resolved anew, since a window may have moved or a monitor gone while the first child was
        // tried; the area below then matches what the fallback records.
        target = VIMLO_TRY(capture_target(settings, display));
        process = VIMLO_TRY(spawn_capture_of(target, settings, segment, Grabber::Fallback));
        area = target.recorded_by(Grabber::Fallback);
        watch = watch_start(process, segment, patience);
    }
    // A child that said it runs and has ended since has not started either.
    auto status = process.try_wait();
    // A failed query counts as running, as it does in the watch. A first child that printed its
    // prompt and then died is reported as a failure here, without a try of the fallback.
    if (status.is_error() || !status.value())
        return CaptureSegment { std::move(process), segment, watch.first_frame_at, area };

    // Holds the words of the last child spawned. They may repeat a folder name in bytes that are
    // not UTF-8; the message then carries the exit code alone.
    auto const log = read_log(log_path);
    return AppError::message(fmt::format("화면 캡처를 시작하지 못했습니다 (ffmpeg 종료코드 {}). {}", status.value()->code,
        is_valid_utf8(log) ? capture_log_tail(log) : std::string()));
}

Result<CaptureSegment> start_screen_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index)
{
    return start_screen_segment(settings, session_dir, index, platform::system_platform().display);
}

} // namespace vimlo
