#include "recorder/screen_capture.h"

#include "enumerate/monitors.h"
#include "enumerate/windows.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/locate.h"
#include "lib/decimal_text.h"
#include "lib/utf8.h"
#include "platform/platform.h"
#include "platform/screen_input.h"
#include "recorder/capture_args.h"
#include "recorder/platform_capture_args.h"

#include <fmt/format.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace vimlo {

using namespace std::chrono_literals;

namespace {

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
    platform::Rect screen = virtual_screen.value_or(platform::Rect {});
    if (screen.width < 1 || screen.height < 1)
        screen = platform::Rect { 0, 0, 1920, 1080 };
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
    target.clipped = clip_to_virtual_screen(rect, display.virtual_screen());
    target.monitors = enumerate_monitors(display);
    target.crop = crop_on_monitor(target.clipped, target.monitors);
    if (settings.mode == "region" && (target.crop.width < smallest_region_side || target.crop.height < smallest_region_side))
        return region_too_small();
    return target;
}

namespace {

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
    command.args(screen_capture_args(platform::screen_input(), grabber, target.clipped,
        [&] { return target.monitors; }, capture));

    auto log_path = segment;
    log_path.replace_extension("log");
    auto log = platform::create_truncated(log_path);
    auto standard_error = log.is_ok() ? platform::Stdio::file(log.release_value()) : platform::Stdio::null();
    return CaptureProcess::spawn(std::move(command), std::move(standard_error));
}

} // namespace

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
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        log.remove_prefix(end + 1);
    }
    std::string tail;
    std::size_t const first = lines.size() > 3 ? lines.size() - 3 : 0;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first)
            tail += " | ";
        tail += lines[i];
    }
    return tail;
}

std::optional<std::chrono::system_clock::time_point> first_frame_in_capture_log(std::string_view log)
{
    // "  Duration: N/A, start: 1797388998.394323, bitrate: 1990656 kb/s" of the input.
    auto const input = log.find("Input #0");
    if (input == std::string_view::npos)
        return std::nullopt;
    auto const key = log.find(", start: ", input);
    if (key == std::string_view::npos)
        return std::nullopt;
    auto const value = log.substr(key + 9);
    std::size_t length = 0;
    while (length < value.size() && (std::isdigit(static_cast<unsigned char>(value[length])) || value[length] == '.'))
        ++length;
    if (length == 0 || length == value.size())
        return std::nullopt; // the line is not complete yet
    auto const whole_end = value.find('.');
    auto const whole = parse_signed_decimal(value.substr(0, std::min(whole_end, length)));
    if (!whole || *whole <= 0)
        return std::nullopt;
    std::int64_t microseconds = 0;
    if (whole_end < length) {
        auto fraction = value.substr(whole_end + 1, length - whole_end - 1);
        if (fraction.find('.') != std::string_view::npos)
            return std::nullopt;
        std::string digits(fraction.substr(0, 6));
        digits.resize(6, '0');
        microseconds = parse_signed_decimal(digits).value_or(0);
    }
    return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::seconds(*whole) + std::chrono::microseconds(microseconds)));
}

bool capture_log_says_running(std::string_view log)
{
    return log.find("Press [q] to stop") != std::string_view::npos;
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

std::string read_log(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return {};
    std::string text { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    if (file.bad() || !is_valid_utf8(text))
        return {};
    return text;
}

struct StartWatch {
    enum class Outcome { Running, Exited, Silent } outcome;
    std::optional<std::chrono::system_clock::time_point> first_frame_at;
};

// Watches the child's log until it says that it encodes, it ends, or the patience runs out.
StartWatch watch_start(CaptureProcess& process, std::filesystem::path const& log_path, std::chrono::milliseconds patience)
{
    auto const deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto const log = read_log(log_path);
        if (capture_log_says_running(log))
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
    auto const segment = session_dir / fmt::format("seg-{:03}.mp4", index);
    auto const log_path = log_path_of(segment);
    auto target = VIMLO_TRY(capture_target(settings, display));
    auto process = VIMLO_TRY(spawn_capture_of(target, settings, segment, Grabber::First));
    auto area = target.recorded_by(Grabber::First);
    auto watch = watch_start(process, log_path, patience);
    if (watch.outcome == StartWatch::Outcome::Exited) {
        std::error_code ignored;
        std::filesystem::remove(segment, ignored);
        target = VIMLO_TRY(capture_target(settings, display));
        process = VIMLO_TRY(spawn_capture_of(target, settings, segment, Grabber::Fallback));
        area = target.recorded_by(Grabber::Fallback);
        watch = watch_start(process, log_path, patience);
    }
    // A child that said it runs and has ended since has not started either.
    auto status = process.try_wait();
    if (status.is_error() || !status.value())
        return CaptureSegment { std::move(process), segment, watch.first_frame_at, area };

    return AppError::message(fmt::format("화면 캡처를 시작하지 못했습니다 (ffmpeg 종료코드 {}). {}", status.value()->code,
        capture_log_tail(read_log(log_path))));
}

Result<CaptureSegment> start_screen_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index)
{
    return start_screen_segment(settings, session_dir, index, platform::system_platform().display);
}

} // namespace vimlo
