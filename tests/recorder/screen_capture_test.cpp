/*
 * Checks how capture settings become a rectangle, how that rectangle becomes a running ffmpeg
 * child, and how the child's log and its end are read. The parsing, geometry and log cases are
 * tables of plain values, run against a fake display where one is needed, so they start no
 * process. The ScreenCapture cases record from a real X server: each starts a segment in a folder
 * of its own, lets it run, stops it and probes the file, or looks at the error and the log when no
 * grabber can start. The last cases drive stop_ffmpeg with small shell children in place of
 * ffmpeg.
 */
#include "recorder/screen_capture.h"

#include "enumerate/windows.h"
#include "platform/fake/fake_display.h"
#include "platform/platform.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <thread>

namespace vimlo {
namespace {

using namespace std::chrono_literals;

struct WindowIdCase {
    char const* text;
    // Empty when the text must be refused.
    std::optional<std::int64_t> handle;
};

class WindowId : public testing::TestWithParam<WindowIdCase> { };

TEST_P(WindowId, IsASignedDecimalAndNothingElse)
{
    EXPECT_EQ(parse_window_id(GetParam().text), GetParam().handle);
}

// A single leading sign is accepted, so "+132456" and "132456" are the same window, but "+-1" is
// not a number. Blanks are not skipped and digits followed by anything else are refused whole, so
// "12a4" does not become 12. The last text is 2^63, one more than a signed 64-bit handle holds,
// and must be refused instead of wrapping or being cut to the maximum.
INSTANTIATE_TEST_SUITE_P(Texts, WindowId,
    testing::Values(WindowIdCase { "132456", 132456 }, WindowIdCase { "+132456", 132456 }, WindowIdCase { "-17", -17 },
        WindowIdCase { "-", std::nullopt }, WindowIdCase { "", std::nullopt }, WindowIdCase { " 132456", std::nullopt },
        WindowIdCase { "12a4", std::nullopt }, WindowIdCase { "+-1", std::nullopt },
        WindowIdCase { "9223372036854775808", std::nullopt }),
    [](auto const& info) { return "n" + std::to_string(info.index); });

// The monitor and the virtual screen cover the same 1920 by 1080 at the origin, so a rectangle cut
// at either gives the same numbers. Window 4242 is the one window with a rectangle; another id
// stands for a window that is gone.
platform::FakeDisplay one_monitor()
{
    platform::FakeDisplay display;
    display.monitor_list = { platform::MonitorRecord { "screen", { 0, 0, 1920, 1080 }, true } };
    display.screen = platform::Rect { 0, 0, 1920, 1080 };
    display.window_rects[4242] = platform::Rect { 10, 20, 300, 200 };
    return display;
}

struct RectCase {
    char const* what;
    CaptureSettings settings;
    // The alternative held decides what the test demands: a rectangle means success, an error
    // means refusal with exactly that error.
    std::variant<ScreenRect, AppError> expected;
};

class CaptureRect : public testing::TestWithParam<RectCase> { };

TEST_P(CaptureRect, FollowsTheMode)
{
    auto display = one_monitor();
    auto result = capture_rect(GetParam().settings, display);
    if (auto* rect = std::get_if<ScreenRect>(&GetParam().expected)) {
        ASSERT_TRUE(result.is_ok()) << result.error().text();
        EXPECT_EQ(result.value(), *rect);
    } else {
        ASSERT_TRUE(result.is_error());
        EXPECT_EQ(result.error(), std::get<AppError>(GetParam().expected));
    }
}

auto const region_missing = AppError::message("녹화할 영역이 선택되지 않았습니다. 먼저 영역을 드래그해서 선택하세요.");
// Shared with the RegionTarget cases, since a region can be refused for its own size in
// capture_rect or for what is left of it on the monitor in capture_target.
auto const region_small = AppError::message("선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요.");

// The size limit is tried on both sides: 15 wide is refused, 16 by 16 passes unchanged. A negative
// width counts as too small. A missing, unreadable or unknown window id gives the same no_source
// error. Monitor id "7" matches nothing in the fake's list, yet the one monitor there is used, so
// a stale id does not stop a recording.
INSTANTIATE_TEST_SUITE_P(Modes, CaptureRect,
    testing::Values(RectCase { "region without one", { .mode = "region" }, region_missing },
        RectCase { "region too narrow", { .mode = "region", .region = ScreenRect { 0, 0, 15, 400 } }, region_small },
        RectCase { "region negative", { .mode = "region", .region = ScreenRect { 0, 0, -400, 400 } }, region_small },
        RectCase { "region of 16", { .mode = "region", .region = ScreenRect { 5, 6, 16, 16 } }, ScreenRect { 5, 6, 16, 16 } },
        RectCase { "window without id", { .mode = "window" }, AppError::no_source() },
        RectCase { "window id not a number", { .mode = "window", .window_id = "12a4" }, AppError::no_source() },
        RectCase { "window that is gone", { .mode = "window", .window_id = "99" }, AppError::no_source() },
        RectCase { "window", { .mode = "window", .window_id = "+4242" }, ScreenRect { 10, 20, 300, 200 } },
        RectCase { "monitor", { .mode = "fullscreen", .monitor_id = "7" }, ScreenRect { 0, 0, 1920, 1080 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(CaptureRectWindow, RestoresAndRaisesTheWindowFirst)
{
    auto display = one_monitor();
    ASSERT_TRUE(capture_rect({ .mode = "window", .window_id = "4242" }, display).is_ok());
    // Comparing the whole list also shows that the window was activated exactly once, and no other
    // window with it.
    EXPECT_EQ(display.activated, std::vector<std::int64_t> { 4242 });
}

struct TargetCase {
    char const* what;
    ScreenRect region;
    std::optional<ScreenRect> recorded; // by either grabber; none when refused as too small
};

class RegionTarget : public testing::TestWithParam<TargetCase> { };

// What a region records is the part of it on its monitor, in 32-bit inputs of any size; a
// region that keeps less than 16 by 16 there is refused.
TEST_P(RegionTarget, IsThePartOnItsMonitorOrRefused)
{
    auto display = one_monitor();
    auto target = capture_target({ .mode = "region", .region = GetParam().region }, display);
    if (!GetParam().recorded) {
        ASSERT_TRUE(target.is_error());
        EXPECT_EQ(target.error(), region_small);
        return;
    }
    ASSERT_TRUE(target.is_ok()) << target.error().text();
    EXPECT_EQ(target.value().recorded_by(Grabber::First), *GetParam().recorded);
    EXPECT_EQ(target.value().recorded_by(Grabber::Fallback), *GetParam().recorded);
}

// The part kept is cut first and then rounded down to even sizes: from -100, a width of 501 ends
// at 401, which leaves 401 on the screen and records 400. The huge sizes make x + width exceed 32
// bits (1904 + 2147483647), so the sum needs a wider type. The lowest 32-bit corner plus the
// largest size ends at -1, just short of the screen. At 1906 only 1920 - 1906 = 14 columns remain,
// which is refused, while 1904 leaves exactly 16.
INSTANTIATE_TEST_SUITE_P(Regions, RegionTarget,
    testing::Values(TargetCase { "on the screen", { 100, 50, 1001, 601 }, ScreenRect { 100, 50, 1000, 600 } },
        TargetCase { "past the corner", { 1800, 1000, 400, 400 }, ScreenRect { 1800, 1000, 120, 80 } },
        TargetCase { "before the corner", { -100, -50, 501, 401 }, ScreenRect { 0, 0, 400, 350 } },
        TargetCase { "widest", { 0, 0, 2147483647, 1080 }, ScreenRect { 0, 0, 1920, 1080 } },
        TargetCase { "widest and highest from the far corner", { 1904, 1064, 2147483647, 2147483647 }, ScreenRect { 1904, 1064, 16, 16 } },
        TargetCase { "wholly off the screen", { 5000, 5000, 100, 100 }, std::nullopt },
        TargetCase { "at the farthest corner", { 2147483647, 2147483647, 2147483647, 2147483647 }, std::nullopt },
        TargetCase { "from the farthest corner back", { -2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647 }, std::nullopt },
        TargetCase { "keeping 14 wide", { 1906, 0, 100, 100 }, std::nullopt },
        TargetCase { "keeping 16 wide", { 1904, 0, 100, 100 }, ScreenRect { 1904, 0, 16, 100 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct ClipCase {
    char const* what;
    ScreenRect rect;
    // Empty when the size of the virtual screen is not known.
    std::optional<platform::Rect> screen;
    ScreenRect clipped;
};

class Clip : public testing::TestWithParam<ClipCase> { };

TEST_P(Clip, CutsAtTheVirtualScreenAndEvens)
{
    EXPECT_EQ(clip_to_virtual_screen(GetParam().rect, GetParam().screen), GetParam().clipped);
}

// Unlike capture_target, this function has no way to refuse, so it always has to give a rectangle:
// one wholly outside keeps its corner and shrinks to 2 by 2. From -50 a height of 300 ends at 250,
// so 250 rows remain from 0. An unknown screen and one of zero size are treated alike, as 1920 by
// 1080.
INSTANTIATE_TEST_SUITE_P(Rects, Clip,
    testing::Values(ClipCase { "odd width", { 10, 10, 1001, 501 }, platform::Rect { 0, 0, 1920, 1080 }, { 10, 10, 1000, 500 } },
        ClipCase { "beyond the edge", { 1800, -50, 400, 300 }, platform::Rect { 0, 0, 1920, 1080 }, { 1800, 0, 120, 250 } },
        ClipCase { "wholly outside", { 3000, 2000, 400, 300 }, platform::Rect { 0, 0, 1920, 1080 }, { 3000, 2000, 2, 2 } },
        ClipCase { "unknown screen", { 0, 0, 4000, 4000 }, std::nullopt, { 0, 0, 1920, 1080 } },
        ClipCase { "empty screen", { 0, 0, 4000, 4000 }, platform::Rect { 0, 0, 0, 0 }, { 0, 0, 1920, 1080 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct TailCase {
    char const* what;
    std::string log;
    std::string tail;
};

class LogTail : public testing::TestWithParam<TailCase> { };

TEST_P(LogTail, JoinsTheLastThreeLines)
{
    EXPECT_EQ(capture_log_tail(GetParam().log), GetParam().tail);
}

// The line end that closes the log adds no empty fourth line, but a blank line inside it counts as
// one of the three. The carriage return of "b\r\n" is dropped, so it does not reach the error
// message.
INSTANTIATE_TEST_SUITE_P(Logs, LogTail,
    testing::Values(TailCase { "four lines", "a\nb\r\nc\nd\n", "b | c | d" }, TailCase { "no final line end", "a\nb", "a | b" },
        TailCase { "empty", "", "" }, TailCase { "blank line counts", "a\n\nc\n", "a |  | c" }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct FirstFrameCase {
    char const* what;
    std::string log;
    std::optional<std::int64_t> unix_microseconds;
};

class FirstFrame : public testing::TestWithParam<FirstFrameCase> { };

TEST_P(FirstFrame, IsTheInputsStartOnTheWallClock)
{
    auto const first = first_frame_in_capture_log(GetParam().log);
    // Fatal, so that a missing or unexpected time ends the case here and the value below is read
    // only when both sides have one.
    ASSERT_EQ(first.has_value(), GetParam().unix_microseconds.has_value());
    if (first)
        EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(first->time_since_epoch()).count(),
            *GetParam().unix_microseconds);
}

std::string const input_dump = "Input #0, x11grab, from ':0+0,0':\n  Duration: N/A, start: ";

// The fraction is scaled by its place, so ".5" is 500000 microseconds and not 5. Without the comma
// after the number more digits may still come, so a cut line gives no time yet. A signed 64-bit
// count of nanoseconds ends near 9223372036.85 seconds: 9223372035.999999 fits, 9300000000 does
// not. A start counts only inside the input's section, so neither text before it nor an output
// path containing ", start: " may supply one.
INSTANTIATE_TEST_SUITE_P(Logs, FirstFrame,
    testing::Values(FirstFrameCase { "microseconds", input_dump + "1797388998.394323, bitrate: 1990656 kb/s\n", 1797388998394323 },
        FirstFrameCase { "fewer digits", input_dump + "1797388998.5, bitrate: 1 kb/s\n", 1797388998500000 },
        FirstFrameCase { "line still being written", input_dump + "1797388998.39", std::nullopt },
        FirstFrameCase { "no input yet", "[x11grab @ 0x1] something\n", std::nullopt },
        FirstFrameCase { "start of another section only", "  Duration: N/A, start: 5.0, bitrate\nInput #0\n", std::nullopt },
        FirstFrameCase { "the last second the clock holds", input_dump + "9223372035.999999, bitrate: 1 kb/s\n", 9223372035999999 },
        FirstFrameCase { "past the clock's range", input_dump + "9300000000.000000, bitrate: 1 kb/s\n", std::nullopt },
        FirstFrameCase { "the output's folder after an input without a start",
            "Input #0, x11grab, from ':0+0,0':\n  Duration: N/A, bitrate: 1 kb/s\nPress [q] to stop, [?] for help\n"
            "Output #0, mp4, to '/v/a, start: 1797388998.5, b/seg-000.mp4':\n",
            std::nullopt }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct RunningCase {
    char const* what;
    // The path given to the child. It is needed because ffmpeg repeats it in its messages, where
    // it can look like the line being searched for.
    std::string segment;
    std::string log;
    bool running;
};

// googletest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(RunningCase const& value, std::ostream* out) { *out << value.what; }

class CaptureLog : public testing::TestWithParam<RunningCase> { };

TEST_P(CaptureLog, SaysTheChildRunsOnlyOnItsOwnLine)
{
    EXPECT_EQ(capture_log_says_running(GetParam().log, GetParam().segment), GetParam().running);
}

// A substring search would be fooled by the third case, and a search for a whole line by the
// fourth, where line breaks in the folder's name put the prompt on a line by itself. Both children
// failed with "Permission denied", so taking them for running would hide the failure.
INSTANTIATE_TEST_SUITE_P(Logs, CaptureLog,
    testing::Values(RunningCase { "not yet", "/v/seg-000.mp4", "Input #0, x11grab\nStream mapping:\n", false },
        RunningCase { "offers to quit", "/v/seg-000.mp4", "Stream mapping:\nPress [q] to stop, [?] for help\n", true },
        RunningCase { "a folder named so", "/v/Press [q] to stop, [?] for help/seg-000.mp4",
            "Stream mapping:\n/v/Press [q] to stop, [?] for help/seg-000.mp4: Permission denied\n", false },
        RunningCase { "a folder named so across lines", "/v/a\nPress [q] to stop, [?] for help\n/seg-000.mp4",
            "Stream mapping:\n/v/a\nPress [q] to stop, [?] for help\n/seg-000.mp4: Permission denied\n", false }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Real capture needs the X server of scripts/with-services.
class ScreenCapture : public testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running at all.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the X server of scripts/with-services";
    }

    // Records about two seconds and answers what ffprobe says of the segment.
    nlohmann::json record(CaptureSettings const& settings, platform::Display& display)
    {
        auto segment = start_screen_segment(settings, folder.path(), 0, display, patient_checks);
        // Not an ASSERT, because those return without a value and this function must return json;
        // the check below leaves by hand.
        EXPECT_TRUE(segment.is_ok()) << segment.error().text();
        if (segment.is_error())
            return {};
        std::this_thread::sleep_for(2s); // the start answers once the child encodes
        // Only the process is moved out; the path in the segment is still read after the stop.
        std::optional<CaptureProcess> slot = std::move(segment.value().process);
        stop_ffmpeg(slot);
        EXPECT_FALSE(slot.has_value());
        EXPECT_EQ(segment.value().path, folder.path() / "seg-000.mp4");
        return test::probe_media(segment.value().path);
    }

    static void expect_video(nlohmann::json const& probe, int width, int height)
    {
        // Must be fatal: the lines below index a const json, where looking up a key that is not
        // there is undefined.
        ASSERT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
        auto const& stream = probe["streams"][0];
        EXPECT_EQ(stream["width"], width);
        EXPECT_EQ(stream["height"], height);
        // About the two seconds from the start to the stop, less the time a busy machine
        // takes before the first frame is grabbed.
        EXPECT_GT(test::duration_of(probe), 0.4);
        // The sleep alone gives two seconds; the rest allows for frames grabbed before the start
        // answered and while the child was stopping.
        EXPECT_LT(test::duration_of(probe), 2.6);
    }

    // The longest wait for a child to say it runs or to end: a start answers as soon as it
    // knows, so a busy machine can be given all the time it needs.
    static constexpr std::chrono::milliseconds patient_checks { 20000 };

    test::TempDir folder;
    platform::Platform const& system = platform::system_platform();
};

TEST_F(ScreenCapture, RecordsAMonitor)
{
    // Expects the X server to offer a 1920 by 1080 monitor.
    expect_video(record({ .mode = "fullscreen", .fps = 30 }, system.display), 1920, 1080);
}

TEST_F(ScreenCapture, RecordsAnOddRegionEvened)
{
    // Both the corner and the size are odd; 641 by 481 loses one column and one row.
    expect_video(record({ .mode = "region", .region = ScreenRect { 101, 51, 641, 481 }, .fps = 30, .smooth_cursor = true },
                     system.display),
        640, 480);
}

TEST_F(ScreenCapture, RecordsAWindow)
{
    test::TestWindow window("Vimlo capture target", 200, 150, 400, 300);
    // Asks for the window's actual rectangle instead of trusting the 400 by 300 requested, since
    // the expected size must follow what is really on the screen.
    auto const rect = window_rect(window.id()).value();
    auto const probe = record({ .mode = "window", .window_id = std::to_string(window.id()), .fps = 30 }, system.display);
    // Integer division rounds down to even, as the recording does: 301 / 2 * 2 is 300.
    expect_video(probe, rect.width / 2 * 2, rect.height / 2 * 2);
}

TEST_F(ScreenCapture, FallsBackWhenTheFirstGrabberDiesAtOnce)
{
    // A monitor larger than the screen: the whole-monitor grab is refused at once, while the
    // rectangle cut at the screen's edge can be grabbed.
    platform::FakeDisplay display;
    display.monitor_list = { platform::MonitorRecord { "huge", { 0, 0, 4000, 3000 }, true } };
    // The real screen's size, so that the fallback's rectangle is cut to something the server can
    // grab.
    display.screen = system.display.virtual_screen();
    expect_video(record({ .mode = "fullscreen", .fps = 30 }, display), 1920, 1080);
    auto const log = test::read_bytes(folder.path() / "seg-000.log");
    EXPECT_EQ(log.find("outside the screen size"), std::string::npos) << "the fallback starts a fresh log";
}

TEST_F(ScreenCapture, BothGrabbersFailingGiveTheExitCodeAndTheLogsLastLines)
{
    platform::FakeDisplay display;
    display.monitor_list = { platform::MonitorRecord { "huge", { 0, 0, 4000, 3000 }, true } };
    // The fake screen is as large as the monitor, so the cut removes nothing and the fallback also
    // asks for more than the server has. With the real size here, the fallback would succeed.
    display.screen = platform::Rect { 0, 0, 4000, 3000 };
    auto result = start_screen_segment({ .mode = "fullscreen", .fps = 30 }, folder.path(), 3, display, patient_checks);
    ASSERT_TRUE(result.is_error());
    // Segment number 3 gives the three-digit name seg-003, and the log stays on disk after the
    // failure.
    auto const log = test::read_bytes(folder.path() / "seg-003.log");
    EXPECT_NE(log.find("outside the screen size"), std::string::npos);
    // The tail is worked out again from the log on disk, which ties the message to the last
    // attempt's output.
    EXPECT_EQ(result.error().text(), "화면 캡처를 시작하지 못했습니다 (ffmpeg 종료코드 1). " + capture_log_tail(log));
}

TEST(StopFfmpeg, AnEmptySlotStaysEmpty)
{
    std::optional<CaptureProcess> slot;
    stop_ffmpeg(slot);
    EXPECT_FALSE(slot.has_value());
}

TEST(StopFfmpeg, AChildThatQuitsOnQEndsGracefully)
{
    test::TempDir folder;
    auto const marker = folder.path() / "quit";
    platform::Command command("sh");
    // With sh -c, the argument after the script becomes $0, so the marker's path needs no quoting
    // inside the script. The file appears only if the line read from standard input is exactly q.
    command.args({ "-c", "read line; [ \"$line\" = q ] && touch \"$0\"", marker.string() });
    auto process = CaptureProcess::spawn(std::move(command), platform::Stdio::null());
    ASSERT_TRUE(process.is_ok());
    std::optional<CaptureProcess> slot = process.release_value();
    stop_ffmpeg(slot);
    // Looked at as soon as the stop returns, so the stop must have given the child time to act on
    // the q and not killed it at once.
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(StopFfmpeg, AChildThatIgnoresQIsKilled)
{
    platform::Command command("sh");
    // The empty trap ignores the three signals, and standard input is replaced by /dev/null so
    // that the q is never read. SIGKILL cannot be ignored and is what remains to end the loop.
    command.args({ "-c", "trap '' INT TERM QUIT; exec 0</dev/null; while :; do sleep 1; done" });
    auto process = CaptureProcess::spawn(std::move(command), platform::Stdio::null());
    ASSERT_TRUE(process.is_ok());
    // Taken before the process is moved into the slot, which is empty after the stop.
    int const pid = process.value().pid();
    std::optional<CaptureProcess> slot = process.release_value();
    stop_ffmpeg(slot);
    EXPECT_FALSE(slot.has_value());
    // A killed child that nobody has waited for stays in /proc as a zombie, so a missing entry
    // shows that it was reaped as well.
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(pid))) << "killed and reaped";
}

} // namespace
} // namespace vimlo
