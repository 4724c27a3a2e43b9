#include "recorder/capture_args.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vimlo {

namespace {

constexpr char const* even_scale = "scale=trunc(iw/2)*2:trunc(ih/2)*2";

std::string draw_mouse(MousePointer pointer)
{
    return pointer == MousePointer::Hidden ? "0" : "1";
}

// A segment is cut short when its child is killed, the program dies or the machine loses
// power: fragments of at most a second, each written out as it is made, leave it playable up
// to its last moments without the index that only a proper end writes.
// Such a segment has no edit list either, so reordered (B) frames would put its first frame
// at the reorder delay, up to a fifth of a second on a busy machine, and every join would
// hold that long: without them a segment starts at 0 and lasts exactly as long as its frames.
void append_segment(std::vector<std::string>& args, std::filesystem::path const& segment)
{
    args.insert(args.end(),
        { "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            "-flush_packets", "1", segment.string() });
}

std::vector<std::string> head()
{
    return { "-y", "-hide_banner", "-loglevel", "warning" };
}

// The screen grabbers of this build log at the informational level, which names the wall
// clock time of the first frame ("start:" of the input) and says when the capture runs
// ("Press [q] to stop"); without the running statistics, the log stays small.
std::vector<std::string> x11grab_head()
{
    return { "-y", "-hide_banner", "-loglevel", "info", "-nostats", "-f", "x11grab", "-use_wallclock_as_timestamps", "1" };
}

// Each frame keeps the wall-clock time at which it was grabbed. x11grab stamps a frame with
// the time it was due, and a busy machine grabs it later than that: the picture then runs
// behind the sound by as much, more than half a second at the start of a recording. A frame
// made to fit a constant rate is placed by those times too, so the rate is left as grabbed.
std::vector<std::string> x11grab_frame_timing()
{
    return { "-fps_mode", "passthrough" };
}

void append_tail(std::vector<std::string>& args, std::string const& encoder, std::vector<std::string> const& encoder_args,
    std::filesystem::path const& segment)
{
    args.insert(args.end(), { "-c:v", encoder });
    args.insert(args.end(), encoder_args.begin(), encoder_args.end());
    args.insert(args.end(), { "-pix_fmt", "yuv420p" });
    append_segment(args, segment);
}

} // namespace

SpanCut cut_span(std::int64_t start, std::int64_t length, std::int64_t bound_start, std::int64_t bound_length)
{
    std::int64_t const first = std::max(start, bound_start);
    std::int64_t size = std::min(start + length, bound_start + bound_length) - first;
    if (size < 3)
        size = 2;
    return { first, static_cast<std::int32_t>(size / 2 * 2) };
}

MonitorCrop crop_on_monitor(ScreenRect const& clipped, std::vector<MonitorInfo> const& monitors)
{
    std::int64_t const cx = std::int64_t(clipped.x) + clipped.width / 2;
    std::int64_t const cy = std::int64_t(clipped.y) + clipped.height / 2;
    std::size_t index = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        auto const& m = monitors[i];
        if (m.x <= cx && cx < std::int64_t(m.x) + m.width && m.y <= cy && cy < std::int64_t(m.y) + m.height) {
            index = i;
            break;
        }
    }
    MonitorInfo const fallback { "0", "", 1920, 1080, 0, 0, true };
    auto const& monitor = monitors.empty() ? fallback : monitors[index];
    // The part of the rectangle that lies on the monitor, so that a rectangle starting left of
    // (or above) it is cut there rather than shifted onto it.
    auto const cut = [](std::int64_t start, std::int64_t length, std::int64_t monitor_start, std::int64_t monitor_length,
                         std::int32_t& crop_start, std::int32_t& crop_length) {
        auto const part = cut_span(start, length, monitor_start, monitor_length);
        crop_start = static_cast<std::int32_t>(
            std::clamp<std::int64_t>(part.start - monitor_start, 0, std::numeric_limits<std::int32_t>::max()));
        crop_length = part.length;
    };
    MonitorCrop crop;
    crop.output_index = index;
    crop.monitor = ScreenRect { monitor.x, monitor.y, monitor.width, monitor.height };
    cut(clipped.x, clipped.width, monitor.x, monitor.width, crop.x, crop.width);
    cut(clipped.y, clipped.height, monitor.y, monitor.height, crop.y, crop.height);
    return crop;
}

ScreenRect MonitorCrop::on_screen() const
{
    auto const shifted = [](std::int32_t origin, std::int32_t offset) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t(origin) + offset,
            std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
    };
    return { shifted(monitor.x, x), shifted(monitor.y, y), width, height };
}

std::vector<std::string> x11grab_monitor_capture_args(std::string const& display_name, MonitorCrop const& crop,
    ScreenCaptureArgs const& capture)
{
    auto args = x11grab_head();
    args.insert(args.end(),
        { "-framerate", std::to_string(capture.fps), "-draw_mouse", draw_mouse(capture.pointer),
            "-video_size", fmt::format("{}x{}", crop.monitor.width, crop.monitor.height), "-i",
            fmt::format("{}+{},{}", display_name, crop.monitor.x, crop.monitor.y), "-vf",
            fmt::format("crop={}:{}:{}:{},{}", crop.width, crop.height, crop.x, crop.y, even_scale) });
    auto const timing = x11grab_frame_timing();
    args.insert(args.end(), timing.begin(), timing.end());
    append_tail(args, capture.encoder, capture.encoder_args, capture.segment);
    return args;
}

std::vector<std::string> x11grab_region_capture_args(std::string const& display_name, ScreenRect const& clipped,
    ScreenCaptureArgs const& capture)
{
    auto args = x11grab_head();
    args.insert(args.end(),
        { "-framerate", std::to_string(capture.fps), "-draw_mouse", draw_mouse(capture.pointer),
            "-video_size", fmt::format("{}x{}", clipped.width, clipped.height), "-i",
            fmt::format("{}+{},{}", display_name, clipped.x, clipped.y), "-vf", even_scale });
    auto const timing = x11grab_frame_timing();
    args.insert(args.end(), timing.begin(), timing.end());
    append_tail(args, capture.encoder, capture.encoder_args, capture.segment);
    return args;
}

std::vector<std::string> ddagrab_capture_args(MonitorCrop const& crop, ScreenCaptureArgs const& capture)
{
    auto args = head();
    args.insert(args.end(),
        { "-f", "lavfi", "-i",
            fmt::format("ddagrab=output_idx={}:framerate={}:draw_mouse={}", crop.output_index, capture.fps,
                draw_mouse(capture.pointer)),
            "-vf", fmt::format("hwdownload,format=bgra,crop={}:{}:{}:{},{}", crop.width, crop.height, crop.x, crop.y, even_scale) });
    append_tail(args, capture.encoder, capture.encoder_args, capture.segment);
    return args;
}

std::vector<std::string> gdigrab_capture_args(ScreenRect const& clipped, ScreenCaptureArgs const& capture)
{
    auto args = head();
    args.insert(args.end(),
        { "-f", "gdigrab", "-framerate", std::to_string(capture.fps), "-draw_mouse", draw_mouse(capture.pointer),
            "-offset_x", std::to_string(clipped.x), "-offset_y", std::to_string(clipped.y), "-video_size",
            fmt::format("{}x{}", clipped.width, clipped.height), "-i", "desktop", "-vf", even_scale });
    append_tail(args, capture.encoder, capture.encoder_args, capture.segment);
    return args;
}

std::vector<std::string> v4l2_webcam_capture_args(std::filesystem::path const& device, WebcamCaptureArgs const& capture)
{
    auto args = head();
    args.insert(args.end(), { "-f", "v4l2", "-i", device.string(), "-c:v", capture.encoder });
    args.insert(args.end(), capture.encoder_args.begin(), capture.encoder_args.end());
    args.insert(args.end(), { "-pix_fmt", "yuv420p", "-vf", even_scale });
    append_segment(args, capture.segment);
    return args;
}

std::vector<std::string> dshow_webcam_capture_args(std::string const& device_name, WebcamCaptureArgs const& capture)
{
    auto args = head();
    args.insert(args.end(), { "-f", "dshow", "-rtbufsize", "128M", "-i", "video=" + device_name, "-c:v", capture.encoder });
    args.insert(args.end(), capture.encoder_args.begin(), capture.encoder_args.end());
    args.insert(args.end(), { "-pix_fmt", "yuv420p", "-vf", even_scale });
    append_segment(args, capture.segment);
    return args;
}

std::vector<std::string> dshow_video_device_names(std::string_view listing)
{
    std::vector<std::string> names;
    while (!listing.empty()) {
        auto const end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        if (line.find("(video)") != std::string_view::npos) {
            auto const first = line.find('"');
            auto const last = line.rfind('"');
            if (first != std::string_view::npos && last > first + 1)
                names.emplace_back(line.substr(first + 1, last - first - 1));
        }
        if (end == std::string_view::npos)
            break;
        listing.remove_prefix(end + 1);
    }
    return names;
}

std::optional<std::string> pick_webcam(std::vector<std::string> const& names, std::optional<std::string> const& wanted)
{
    if (names.empty())
        return std::nullopt;
    if (wanted && std::find(names.begin(), names.end(), *wanted) != names.end())
        return *wanted;
    return names.front();
}

} // namespace vimlo
