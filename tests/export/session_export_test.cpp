// Recordings made by the real session (the Xvfb screen with a window moving over it, the test
// tone through the null sink, scripted pointer moves, clicks and keys), exported through
// vimlo-invoke as MP4, GIF and WebM, plain and with every studio effect, and checked with
// ffprobe and by their pixels.
//
// This machine has no camera, so the session cannot record a webcam side file; the bubble's
// rows use one written beside the recording in the session's format instead.

#include "support/background_process.h"
#include "support/child_process.h"
#include "support/export_fixture.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/root_paint.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The captured area: small enough to keep the renders short, away from the screen's origin so
// that the side file's positions are relative to it.
constexpr int region_x = 160;
constexpr int region_y = 90;
constexpr int region_width = 960;
constexpr int region_height = 540;

// Whether the recording holds the system cursor or leaves it to the export to draw.
enum class Pointer { Grabbed, Drawn };

// The two kinds of recording differ in smoothCursor alone: true leaves the cursor out of the
// picture for the export to draw. The webcam is off here, and the test adds its side file after
// the recording.
json recording_settings(Pointer pointer)
{
    return {
        { "mode", "region" },
        { "region", { { "x", region_x }, { "y", region_y }, { "width", region_width }, { "height", region_height } } },
        { "systemAudio", true },
        { "micEnabled", false },
        { "webcamEnabled", false },
        { "fps", 30 },
        { "countdown", 0 },
        { "showClicks", true },
        { "showKeys", true },
        { "autoZoom", true },
        { "smoothCursor", pointer == Pointer::Drawn },
        { "background", { { "kind", "none" }, { "value", "" } } },
        { "padding", 0 },
        { "cornerRadius", 0 },
        { "shadow", false },
    };
}

// One call runs a chain of xdotool commands in one process, so the sleeps between moves and
// presses set the timing. The arguments are taken by value because the program's name is put in
// front of them.
void xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    EXPECT_EQ(test::run_program(arguments), 0) << testing::PrintToString(arguments);
}

using Rgb = std::array<int, 3>;

json every_effect(json style)
{
    return { { "showClicks", true }, { "showKeys", true }, { "autoZoom", true }, { "webcam", true }, { "style", std::move(style) } };
}

json style(char const* kind, char const* value, int padding, int corner_radius)
{
    return { { "background", { { "kind", kind }, { "value", value } } }, { "padding", padding }, { "cornerRadius", corner_radius },
        { "shadow", true } };
}

// The update works on the top level only: a key in more replaces the whole value of the same key,
// so a nested style would be replaced and not merged. The caller's options stay as they were,
// since they are taken by value.
json with(json options, json const& more)
{
    options.update(more);
    return options;
}

// One export and what must come of it. The options are laid over the defaults in export_and_check,
// and the other fields are compared with the answer, the probed file and the progress events.
struct ExportCase {
    char const* name;
    Pointer pointer;
    char const* format;
    json options; // over the editor's defaults
    // The count of progress runs that expect_progress_of_passes looks for. In the table MP4 has 1,
    // a plain GIF 2 and a GIF with effects 3, a plain WebM 1 and a WebM with effects 2.
    int passes;
    char const* video_codec;
    char const* audio_codec; // empty: no sound
    int width;
    int height;
    std::optional<double> seconds; // nothing: as long as the recording
    std::optional<Rgb> backdrop; // the colour at the frame's top-left corner
    bool byte_copy { false };
};

// Leaves 2.5 - 0.5 = 2.0 seconds, the length the rows that use it expect. It must stay above
// export_cases, which copies it while the file's globals are initialised in the order they are
// written.
json const trimmed { { "trimStart", 0.5 }, { "trimEnd", 2.5 } };
Rgb const aurora_start { 0x63, 0x66, 0xf1 };
Rgb const dodger_blue { 0x1e, 0x90, 0xff };
Rgb const default_backdrop { 0x0b, 0x0d, 0x14 };

// Sizes round down to even: 540 * 0.75 is 405, so the rows at three quarters expect 404. The slow
// row keeps seconds 1 to 3 and plays them at half speed, which gives 4.0 seconds. The solid colour
// is given once with a hash and once without, and both must paint the same backdrop.
std::vector<ExportCase> const export_cases {
    { "mp4_plain_is_a_copy", Pointer::Grabbed, "mp4", json::object(), 1, "h264", "aac", 960, 540, {}, {}, true },
    { "mp4_trimmed_by_stream_copy", Pointer::Grabbed, "mp4", trimmed, 1, "h264", "aac", 960, 540, 2.0, {} },
    { "gif_plain", Pointer::Grabbed, "gif", json::object(), 2, "gif", "", 960, 540, {}, {} },
    { "webm_plain", Pointer::Grabbed, "webm", json::object(), 1, "vp9", "opus", 960, 540, {}, {} },
    { "mp4_every_effect_gradient_trimmed", Pointer::Grabbed, "mp4", with(every_effect(style("gradient", "aurora", 10, 24)), trimmed), 1,
        "h264", "aac", 960, 540, 2.0, aurora_start },
    { "gif_every_effect_solid_half_size", Pointer::Grabbed, "gif", with(every_effect(style("solid", "#1E90ff", 8, 16)), { { "scale", 0.5 } }),
        3, "gif", "", 480, 270, {}, dodger_blue },
    { "webm_every_effect_padding_alone_double_speed", Pointer::Grabbed, "webm",
        with(every_effect(style("none", "", 12, 30)), { { "speed", 2 } }), 2, "vp9", "opus", 960, 540, {}, default_backdrop },
    { "mp4_drawn_cursor_alone_is_rendered", Pointer::Drawn, "mp4", json::object(), 1, "h264", "aac", 960, 540, {}, {} },
    { "mp4_drawn_cursor_every_effect_scaled_trimmed_slow", Pointer::Drawn, "mp4",
        with(every_effect(style("solid", "1E90ff", 10, 24)), { { "scale", 0.75 }, { "speed", 0.5 }, { "trimStart", 1 }, { "trimEnd", 3 } }), 1,
        "h264", "aac", 720, 404, 4.0, dodger_blue },
    { "gif_drawn_cursor_every_effect_trimmed", Pointer::Drawn, "gif", with(every_effect(style("gradient", "aurora", 10, 24)), trimmed), 3,
        "gif", "", 960, 540, 2.0, aurora_start },
    { "webm_drawn_cursor_every_effect_scaled", Pointer::Drawn, "webm", with(every_effect(style("gradient", "sunset", 6, 40)), { { "scale", 0.75 } }),
        2, "vp9", "opus", 720, 404, {}, Rgb { 0xf9, 0x73, 0x16 } },
};

class SessionExport : public testing::TestWithParam<Pointer> {
protected:
    // A skip in SetUp also keeps the test's body from running, so record() can pass
    // VIMLO_TEST_SINK to ffmpeg without looking for a null pointer again.
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER") || !std::getenv("VIMLO_TEST_SINK"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }

    // The first call starts the back end, and later calls share it, so its list of events grows
    // over the whole test. An answer without "ok" fails the test but does not stop it: the result
    // is then null, and callers check is_object() before they read fields.
    json ok(std::string const& command, json const& args = json::object(), std::chrono::seconds patience = 60s)
    {
        if (!m_invoke)
            m_invoke = std::make_unique<test::InvokeSession>(m_home.path());
        auto answer = m_invoke->call(command, args, patience);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", json());
    }

    // About four seconds of the screen while a window moves over it, the pointer moves and
    // clicks and keys are pressed; answers the recording's path.
    fs::path record(Pointer pointer)
    {
        paint_backdrop();
        test::TestWindow window("Vimlo export subject", 300, 200, 400, 300);
        auto const id = std::to_string(window.id());
        // The sine has no duration, so the tone does not end by itself while the recording runs,
        // and -re feeds it at its real pace.
        test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
        xdotool({ "mousemove", "400", "300" });

        ok("start_recording", { { "settings", recording_settings(pointer) } });
        // The sleeps from here to the stop add up to 3.8 seconds. Shortening them can break the
        // test, which needs more than 3 seconds because one export trims up to second 3.
        xdotool({ "sleep", "0.3", "windowmove", id, "450", "250", "mousemove", "600", "380", "sleep", "0.2" });
        // The press falls at 600, 380, inside the window now at 450, 250 with its size of 400 by
        // 300. The test looks for this position as the first click in the side file.
        xdotool({ "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.2" });
        xdotool({ "keydown", "ctrl+c", "sleep", "0.2", "keyup", "ctrl+c", "sleep", "0.2" });
        xdotool({ "mousemove", "750", "450", "sleep", "0.3", "windowmove", id, "250", "300", "mousemove", "500", "520", "sleep", "0.2" });
        xdotool({ "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.2" });
        xdotool({ "keydown", "F5", "sleep", "0.2", "keyup", "F5", "sleep", "0.2" });
        xdotool({ "mousemove", "900", "200", "sleep", "0.4", "mousemove", "300", "400", "sleep", "0.8" });
        auto const info = ok("stop_recording");
        // An empty path stands for a stop that gave no recording, and the test's first assertion
        // ends the run on it.
        if (!info.is_object())
            return {};
        return info["path"].get<std::string>();
    }

    // Colour bands on the root window, so that every part of the frame has something in it.
    static void paint_backdrop()
    {
        // Four bands of 270 rows fill 1080 rows. The captured area covers rows 90 to 630 and so
        // crosses three of them.
        std::array<std::uint32_t, 4> const colours { 0x2e7d32, 0xc62828, 0xf9a825, 0x6a1b9a };
        for (std::size_t i = 0; i < colours.size(); ++i)
            test::paint_root(0, static_cast<std::int32_t>(i * 270), 1920, 270, colours[i]);
    }

    // The events of earlier exports are still in the list, so the caller notes its length before
    // an export and gives it here. Events of other kinds, or with no "event" field, are passed
    // over.
    std::vector<double> progress_since(std::size_t first_event) const
    {
        std::vector<double> values;
        auto const& events = m_invoke->events();
        for (std::size_t i = first_event; i < events.size(); ++i)
            if (events[i].value("event", "") == "export://progress")
                values.push_back(events[i]["payload"].get<double>());
        return values;
    }

    void export_and_check(fs::path const& recording, ExportCase const& c, double recording_seconds);

    test::TempDir m_home;
    std::unique_ptr<test::InvokeSession> m_invoke;
};

void expect_colour_near(Rgb const& seen, Rgb const& expected, int tolerance)
{
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(seen[i], expected[i], tolerance) << "channel " << i << " of " << testing::PrintToString(seen);
}

// Needs a back end already started by ok(), since it reads the event list before its own first
// call.
void SessionExport::export_and_check(fs::path const& recording, ExportCase const& c, double recording_seconds)
{
    SCOPED_TRACE(c.name);
    json options = { { "format", c.format }, { "fps", 15 }, { "scale", 1 }, { "quality", 80 } };
    options.update(c.options);
    // The case's name makes the output path differ from row to row, so no export writes over the
    // recording or over another row's file.
    auto const out = output() / (recording.stem().string() + "-" + c.name + "." + c.format);
    auto const first_event = m_invoke->events().size();

    auto const info = ok("export_recording", { { "input", recording.string() }, { "options", options }, { "outPath", out.string() } }, 240s);

    ASSERT_TRUE(info.is_object());
    EXPECT_EQ(info["path"], out.string());
    // The answer gives 0 as the duration for each of these exports, so the length is checked on
    // the probed file instead.
    EXPECT_EQ(info["durationMs"], 0);
    EXPECT_EQ(info["width"], c.width);
    EXPECT_EQ(info["height"], c.height);
    EXPECT_EQ(info["sizeBytes"].get<std::uint64_t>(), fs::file_size(out));

    auto const probed = test::probe_media(out);
    EXPECT_EQ(test::codecs_of(probed, "video"), std::vector<std::string> { c.video_codec });
    if (*c.audio_codec)
        EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { c.audio_codec });
    else
        EXPECT_THAT(test::codecs_of(probed, "audio"), testing::IsEmpty());
    auto const video = test::stream_of(probed, "video");
    ASSERT_TRUE(video.is_object()) << probed.dump();
    EXPECT_EQ(video["width"], c.width);
    EXPECT_EQ(video["height"], c.height);
    EXPECT_EQ(c.width % 2 + c.height % 2, 0) << "H.264 and VP9 in 4:2:0 need even sizes";
    double const speed = c.options.value("speed", 1.0);
    // Rows without a length of their own expect the recording's length divided by the speed: 4
    // seconds at double speed become 2. A row's own seconds already include its speed.
    EXPECT_NEAR(test::duration_of(probed), c.seconds.value_or(recording_seconds / speed), 0.25);

    auto const progress = progress_since(first_event);
    test::expect_progress_of_passes(progress, c.passes);
    // A copy shows only the two progress values 0 and 100 and the same bytes as the recording.
    // Each other row must differ in its bytes, the trimmed stream copy too, which proves that the
    // export did not fall back to a plain copy.
    if (c.byte_copy) {
        EXPECT_EQ(test::read_bytes(out), test::read_bytes(recording));
        EXPECT_EQ(progress, (std::vector<double> { 0, 100 }));
    } else {
        EXPECT_NE(test::read_bytes(out), test::read_bytes(recording));
    }
    EXPECT_THAT(test::export_leftovers(output()), testing::IsEmpty());
    EXPECT_TRUE(fs::exists(recording));

    // The pixel at 1, 1 lies in the padding, outside the video. The tolerance of 24 a channel
    // leaves room for lossy video and the GIF palette.
    if (c.backdrop)
        expect_colour_near(test::extract_frame_rgb(out, 0.5, c.width, c.height).pixel(1, 1), *c.backdrop, 24);
    // Set to a folder to look at a frame of every export.
    if (char const* keep = std::getenv("VIMLO_KEEP_EXPORT_FRAMES"))
        test::extract_frame(out, 0.9, fs::path(keep) / (std::string(c.name) + ".png"));
}

// One recording serves all rows of its pointer kind, so the slow part runs once for each kind. The
// side files are checked first, because the effects are drawn from them.
TEST_P(SessionExport, ARecordingOfTheSessionExportsInEveryWay)
{
    auto const pointer = GetParam();
    auto const recording = record(pointer);
    ASSERT_FALSE(recording.empty());
    // With exceptions turned off, a missing or broken side file gives a discarded value, which is
    // not an object, so the next line fails the test instead of a throw.
    auto const side_file = json::parse(std::ifstream(recording.string() + ".cursor.json"), nullptr, false);
    ASSERT_TRUE(side_file.is_object());
    EXPECT_EQ(side_file["nocursor"], pointer == Pointer::Drawn);
    EXPECT_EQ(side_file["w"], region_width);
    ASSERT_GE(side_file["points"].size(), 2u);
    ASSERT_GE(side_file["clicks"].size(), 2u) << side_file["clicks"].dump();
    ASSERT_GE(side_file["keys"].size(), 2u) << side_file["keys"].dump();
    // A click on the window at 600, 380 of the screen, in the area's own coordinates.
    EXPECT_EQ(side_file["clicks"][0]["x"], 600 - region_x);
    EXPECT_EQ(side_file["clicks"][0]["y"], 380 - region_y);

    auto const probed = test::probe_media(recording);
    double const seconds = test::duration_of(probed);
    ASSERT_GT(seconds, 3.0);
    // Must come before the exports: the rows with every effect ask for the webcam, and this file
    // is what the bubble is drawn from. It gets the recording's length.
    test::make_webcam_side_file(recording, seconds);

    for (auto const& c : export_cases)
        if (c.pointer == pointer)
            export_and_check(recording, c, seconds);
}

INSTANTIATE_TEST_SUITE_P(Pointers, SessionExport, testing::Values(Pointer::Grabbed, Pointer::Drawn),
    [](auto const& info) { return info.param == Pointer::Grabbed ? std::string("grabbed_cursor") : std::string("drawn_cursor"); });

} // namespace
} // namespace vimlo
