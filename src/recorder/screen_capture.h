#pragma once

// The screen capture child of one segment: the rectangle it records, its start with one
// fallback, and the checks that it has really started.

#include "enumerate/screen_rect.h"
#include "lib/result.h"
#include "platform/display.h"
#include "recorder/capture_args.h"
#include "recorder/capture_process.h"
#include "recorder/capture_segment.h"
#include "recorder/capture_settings.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vimlo {

// The first grabber records the whole monitor that holds the rectangle's centre and crops
// it; the fallback records the rectangle itself.
enum class Grabber { First, Fallback };

// A window handle written as signed decimal text: an optional sign, then digits only.
std::optional<std::int64_t> parse_window_id(std::string_view);

// The rectangle the settings ask for. A window is restored and brought to the front first,
// and its rectangle read 200 ms later.
[[nodiscard]] Result<ScreenRect> capture_rect(CaptureSettings const&, platform::Display&);

// The rectangle cut at the edges of the virtual screen (0, 0, 1920 by 1080 when that is
// unknown), at least 2 wide and high, evened.
ScreenRect clip_to_virtual_screen(ScreenRect const&, std::optional<platform::Rect> virtual_screen);

// What a capture of the settings records: the rectangle they ask for cut at the virtual
// screen, which the fallback grabber records, and that cut to the monitor holding its centre,
// which the first grabber records.
struct CaptureTarget {
    ScreenRect clipped;
    MonitorCrop crop;
    std::vector<MonitorInfo> monitors;
    ScreenRect recorded_by(Grabber grabber) const { return grabber == Grabber::First ? crop.on_screen() : clipped; }
};

// capture_rect, then the cuts. A region that keeps less than 16 by 16 pixels once cut to its
// monitor (one partly or wholly off the screen) is refused as too small: it would record
// some other, smaller picture than the one chosen.
[[nodiscard]] Result<CaptureTarget> capture_target(CaptureSettings const&, platform::Display&);

// Starts the grabber into the segment file, its standard error going to the capture log
// beside the segment (seg-000.log for seg-000.mp4).
[[nodiscard]] Result<CaptureProcess> spawn_screen_capture(CaptureSettings const&, std::filesystem::path const& segment,
    Grabber, platform::Display&);
[[nodiscard]] Result<CaptureProcess> spawn_screen_capture(CaptureSettings const&, std::filesystem::path const& segment,
    Grabber);

// Starts segment N (seg-{N:03}.mp4 in the session folder) and answers, with the area its
// grabber records, once its first frame has been grabbed and the child encodes: the first
// grabber, and the fallback when the first dies before that. A child that has died by then
// fails the start with the exit code and the last lines of its capture log. A child that still
// runs without saying so after 10 s counts as started, its first frame's time unknown.
[[nodiscard]] Result<CaptureSegment> start_screen_segment(CaptureSettings const&, std::filesystem::path const& session_dir,
    std::uint32_t index, platform::Display&);
// The same with the longest wait for each child to say it runs (10 s above).
[[nodiscard]] Result<CaptureSegment> start_screen_segment(CaptureSettings const&, std::filesystem::path const& session_dir,
    std::uint32_t index, platform::Display&, std::chrono::milliseconds patience);
[[nodiscard]] Result<CaptureSegment> start_screen_segment(CaptureSettings const&, std::filesystem::path const& session_dir,
    std::uint32_t index);

// The last three lines of a capture log joined by " | ".
std::string capture_log_tail(std::string_view log);

// What a screen capture's log says: when its first frame was grabbed (the input's "start:",
// seconds of the Unix wall clock, as x11grab stamps its frames; none when that is no time the
// clock can hold), and whether the child of that segment has opened its output and encodes
// (its own line "Press [q] to stop, [?] for help").
std::optional<std::chrono::system_clock::time_point> first_frame_in_capture_log(std::string_view log);
bool capture_log_says_running(std::string_view log, std::filesystem::path const& segment);

} // namespace vimlo
