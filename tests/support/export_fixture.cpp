/*
 * Builds small recordings and their side files with ffmpeg's generated sources, then takes
 * exported videos apart again so that tests can compare pictures and progress. ffmpeg runs go
 * through one helper that turns a failure into an exception carrying ffmpeg's own message. Decoded
 * pictures pass through a raw file beside the video, which is read, removed and checked against
 * the expected size. EventLog stands in for the application: it offers shortcuts that do nothing
 * and filters the recorded events for export progress.
 */
#include "support/export_fixture.h"

#include "platform/process.h"
#include "recorder/cursor_data_writer.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <variant>

namespace vimlo::test {

namespace {

void run_ffmpeg_or_throw(std::vector<std::string> const& arguments)
{
    platform::Command command("ffmpeg");
    command.args(arguments);
    // The error stream is piped so that its text can go into the exception below. With "-loglevel
    // error" from the callers it holds little else.
    command.set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    auto const* output = std::get_if<platform::Output>(&outcome);
    if (!output)
        throw std::runtime_error("cannot start ffmpeg");
    if (output->status.is_error() || !output->status.value().success())
        throw std::runtime_error("ffmpeg failed: " + output->stderr_bytes);
}

// Answers success to each request without touching the desktop's real shortcuts.
class NoShortcuts : public GlobalShortcuts {
public:
    Result<void> register_hotkey(Hotkey const&) override { return {}; }
    Result<void> unregister_hotkey(Hotkey const&) override { return {}; }
};

} // namespace

void make_recording_with_tone(std::filesystem::path const& path, double seconds, int width, int height, std::string const& title)
{
    // At 30 frames per second, "-g 30" puts at most one second between keyframes. The 4:2:0 pixel
    // format halves both directions, so libx264 needs an even width and height.
    std::vector<std::string> arguments { "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        fmt::format("testsrc=size={}x{}:rate=30:duration={}", width, height, seconds), "-f", "lavfi", "-i",
        fmt::format("sine=frequency=440:sample_rate=48000:duration={}", seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "30",
        "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart" };
    if (!title.empty())
        arguments.insert(arguments.end(), { "-metadata", "title=" + title });
    // The output path goes last because ffmpeg applies options to the file that follows them; the
    // title added above would otherwise miss it.
    arguments.push_back(path.string());
    run_ffmpeg_or_throw(arguments);
}

void make_still_video(std::filesystem::path const& path, std::string const& colour, double seconds, int width, int height)
{
    run_ffmpeg_or_throw({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        fmt::format("color=c={}:s={}x{}:r=30:d={}", colour, width, height, seconds), "-c:v", "libx264", "-preset", "ultrafast", "-g", "15",
        "-pix_fmt", "yuv420p", path.string() });
}

void make_webcam_side_file(std::filesystem::path const& recording, double seconds)
{
    // The suffix is added to the full name, so "take.mp4" gets "take.mp4.webcam.mp4".
    run_ffmpeg_or_throw({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        fmt::format("testsrc2=size=160x120:rate=30:duration={}", seconds), "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
        recording.string() + ".webcam.mp4" });
}

void write_cursor_side_file(std::filesystem::path const& recording, int width, int height, double seconds, bool nocursor)
{
    std::vector<CursorSample> points;
    // One sample per 20 ms. Time is computed from the tick instead of summed up, so rounding
    // errors don't accumulate.
    for (int tick = 0; tick * 0.02 <= seconds; ++tick) {
        double const t = tick * 0.02;
        // The pointer moves along an ellipse around the centre, one turn in about 6.28 s. For a
        // width of 640 it starts at x = 320 + 213 = 533, as width / 3 is an integer division.
        points.push_back({ t, static_cast<std::int32_t>(width / 2 + width / 3 * std::cos(t)), static_cast<std::int32_t>(height / 2 + height / 3 * std::sin(t)) });
    }
    // Click and key times are fixed and don't depend on `seconds`: a 2 s recording still lists the
    // click at 2.5.
    std::vector<CursorSample> clicks { { 0.5, width / 4, height / 4 }, { 1.6, width / 2, height / 2 }, { 2.5, width * 3 / 4, height / 3 },
        { 3.5, width / 3, height * 2 / 3 } };
    std::vector<KeyPress> keys { { 0.3, "Ctrl+C" }, { 1.5, "Ctrl+Shift+Esc" }, { 2.6, "F5" }, { 3.6, "Alt+Tab" } };
    if (write_cursor_data(recording, width, height, nocursor, points, clicks, keys).is_error())
        throw std::runtime_error("cannot write the cursor side file of " + recording.string());
}

void extract_frame(std::filesystem::path const& video, double at_seconds, std::filesystem::path const& png)
{
    // "-ss" before "-i" seeks in the input, so ffmpeg need not decode the video from its
    // beginning.
    run_ffmpeg_or_throw({ "-y", "-hide_banner", "-loglevel", "error", "-ss", fmt::format("{:.3f}", at_seconds), "-i", video.string(), "-frames:v",
        "1", png.string() });
}

std::array<int, 3> RgbFrame::pixel(int x, int y) const
{
    // Rows follow one another without padding, three bytes to a pixel: in a frame 4 wide, pixel
    // (2, 1) starts at (1 * 4 + 2) * 3 = 18. Reading past the end throws through at(), but an x
    // beyond the width lands in the next row.
    auto const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
    // The cast through unsigned char keeps values above 127 from turning negative where char is
    // signed.
    auto const byte = [&](std::size_t i) { return static_cast<int>(static_cast<unsigned char>(bytes.at(at + i))); };
    return { byte(0), byte(1), byte(2) };
}

RgbFrame extract_frame_rgb(std::filesystem::path const& video, double at_seconds, int width, int height)
{
    auto const raw = std::filesystem::path(video.string() + ".frame.rgb");
    run_ffmpeg_or_throw({ "-y", "-hide_banner", "-loglevel", "error", "-ss", fmt::format("{:.3f}", at_seconds), "-i", video.string(), "-frames:v",
        "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string() });
    RgbFrame frame { width, height, {} };
    {
        std::ifstream in(raw, std::ios::binary);
        frame.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(raw);
    // Catches a video of another size, and also a time past the end, for which ffmpeg may succeed
    // without writing a picture.
    if (frame.bytes.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        throw std::runtime_error(fmt::format("the frame of {} is not {}x{}", video.string(), width, height));
    return frame;
}

std::vector<std::string> decode_frames(std::filesystem::path const& video, int width, int height)
{
    auto const raw = std::filesystem::path(video.string() + ".frames.yuv");
    run_ffmpeg_or_throw({ "-y", "-hide_banner", "-loglevel", "error", "-i", video.string(), "-map", "0:v:0", "-f", "rawvideo", "-pix_fmt",
        "yuv420p", raw.string() });
    std::string bytes;
    {
        std::ifstream in(raw, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(raw);
    // In yuv420p a full-size brightness plane is followed by two colour planes of a quarter size:
    // 4x2 pixels take 8 + 2 + 2 = 12 bytes. Width and height must be even for this to hold.
    auto const frame_size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3 / 2;
    // A zero size has to be refused first, as it would divide by zero here and keep the loop below
    // from advancing. The remainder check shows that the bytes split into whole frames, not that
    // the dimensions are right.
    if (frame_size == 0 || bytes.size() % frame_size != 0)
        throw std::runtime_error(fmt::format("the frames of {} are not {}x{}", video.string(), width, height));
    std::vector<std::string> frames;
    for (std::size_t at = 0; at < bytes.size(); at += frame_size)
        frames.push_back(bytes.substr(at, frame_size));
    return frames;
}

// Peak signal-to-noise ratio in decibels, over the bytes of both pictures; higher means more
// alike. If each byte differs by 1, the mean square is 1 and the result is 10 * log10(65025),
// about 48.1.
double psnr(std::string const& a, std::string const& b)
{
    if (a.size() != b.size() || a.empty())
        throw std::invalid_argument("pictures of different sizes");
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        double const difference = static_cast<double>(static_cast<unsigned char>(a[i])) - static_cast<unsigned char>(b[i]);
        squares += difference * difference;
    }
    // Identical pictures would divide by zero, so they count as infinitely alike, which passes any
    // lower bound a test sets.
    if (squares == 0)
        return std::numeric_limits<double>::infinity();
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(a.size())));
}

std::vector<std::string> export_leftovers(std::filesystem::path const& folder)
{
    std::vector<std::string> found;
    for (auto const& entry : std::filesystem::directory_iterator(folder)) {
        auto const name = entry.path().filename().string();
        // Parts of the names that an export's temporary files carry. A name holding two of them is
        // listed twice, which makes no difference to a test for an empty list.
        for (auto const* part : { "palette.png", "ring.png", "cursor.png", ".processed.mp4", ".partial" })
            if (name.find(part) != std::string::npos)
                found.push_back(name);
    }
    return found;
}

void expect_progress_of_passes(std::vector<double> const& progress, int passes)
{
    // Stops here when there are too few values, before front() and back() touch an empty vector.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end())) << testing::PrintToString(progress);
    for (int pass = 1; pass < passes; ++pass) {
        // Passes share the range equally, and a value must fall on the boundary or up to 0.4 below
        // it. For two passes that is 49.6 to 50, with 0.001 added on both sides for rounding. A
        // single pass has no inner boundary to check.
        double const boundary = 100.0 * pass / passes;
        EXPECT_TRUE(std::any_of(
            progress.begin(), progress.end(), [&](double value) { return value <= boundary + 0.001 && value >= boundary - 0.4 - 0.001; }))
            << "end of pass " << pass << " in " << testing::PrintToString(progress);
    }
}

GlobalShortcuts& EventLog::shortcuts()
{
    static NoShortcuts none;
    return none;
}

// Code under test that asks for a recorder ends the whole test program here, so exports have to do
// without one.
Recorder& EventLog::recorder() { std::abort(); }

std::vector<double> EventLog::progress() const
{
    std::vector<double> values;
    for (auto const& [event, payload] : m_events)
        if (event == "export://progress")
            values.push_back(payload.get<double>());
    return values;
}

// Gives the payloads as JSON text, in the order they were sent, so a test can see how a number is
// written; progress() loses that by converting to double.
std::vector<std::string> EventLog::progress_texts() const
{
    std::vector<std::string> texts;
    for (auto const& [event, payload] : m_events)
        if (event == "export://progress")
            texts.push_back(payload.dump());
    return texts;
}

} // namespace vimlo::test
