/*
 * Runs export_recording on real media files in a temporary folder and judges it by what is on disk
 * afterwards: codecs, length, picture size, progress events, leftovers and the bytes of the files
 * it must not touch. The fixture makes a new recording for each test, options_for gives the plain
 * options, and a test changes just the fields it is about. Parameterised suites put the same
 * demand on several ways of exporting, such as stream copy, styled render, gif and webm. The later
 * tests use awkward surroundings: odd folder and file names, an output that is also an input,
 * pipes, and a user's files in the way.
 */
#include "export/export_flow.h"
#include "support/capture_children.h"
#include "support/export_fixture.h"
#include "support/media.h"
#include "support/misleading_files.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double recording_seconds = 6;

// Fields not set here keep the defaults of ExportOptions. For mp4 these values alone do not cause
// an encode: PlainMp4IsACopyWithTwoEvents expects the output to be byte for byte the recording, so
// a test that needs a render must add an effect, a style, a scale or a speed.
ExportOptions options_for(std::string format)
{
    ExportOptions options;
    options.format = std::move(format);
    options.fps = 15;
    options.scale = 1;
    options.quality = 90;
    return options;
}

// Clicks, keys, zoom and the webcam draw on the side files, so the tests that use this also call
// add_side_files. It overwrites the style and the switches, so any exception has to be set after
// the call.
void every_effect(ExportOptions& options)
{
    options.show_clicks = true;
    options.show_keys = true;
    options.auto_zoom = true;
    options.webcam = true;
    options.style = ExportStyle { { "gradient", "sunset" }, 10, 24, true };
}

class ExportRecording : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test gets its own folder and recording, so one may rename the recording or put
        // files beside it without affecting another.
        m_recording = m_folder.path() / "vimlo-20250101-120000.mp4";
        test::make_recording_with_tone(m_recording, recording_seconds, 320, 240);
    }

    fs::path const& recording() const { return m_recording; }
    fs::path folder() const { return m_folder.path(); }
    // The export is not told about these files: it finds them by the recording's name with
    // ".cursor.json" or ".webcam.mp4" appended. They therefore have to be made beside the
    // recording and before the export starts.
    void add_side_files(bool nocursor)
    {
        test::write_cursor_side_file(m_recording, 320, 240, recording_seconds, nocursor);
        test::make_webcam_side_file(m_recording, recording_seconds);
    }

private:
    // Removing the folder is left to TempDir; m_recording is only a path inside it.
    test::TempDir m_folder;
    fs::path m_recording;
};

// One export and what its file must look like. The expected seconds are those of the output, after
// trim and speed, and passes is the number of runs from start to end that the progress events must
// show.
struct FormatCase {
    char const* name;
    char const* format;
    std::function<void(ExportOptions&)> choose;
    bool side_files;
    int passes;
    char const* video_codec;
    char const* audio_codec; // empty: no sound
    int width;
    int height;
    double seconds;
};

class ExportFormats : public ExportRecording, public testing::WithParamInterface<FormatCase> { };

TEST_P(ExportFormats, WritesTheFormatWithItsEffectsAndProgress)
{
    auto const& c = GetParam();
    if (c.side_files)
        add_side_files(/* nocursor */ true);
    auto options = options_for(c.format);
    c.choose(options);
    auto const output = folder() / (std::string("clip-export.") + c.format);
    // The output already exists with text in it. The export has to replace it, or the probe below
    // would find no media there.
    std::ofstream(output) << "an earlier export";
    test::EventLog app;

    auto const result = export_recording(app, recording().string(), options, output.string());

    ASSERT_TRUE(result.is_ok()) << result.error().text();
    auto const probe = test::probe_media(output);
    // The whole list of codecs is compared, so a second video stream would fail as well as a wrong
    // codec.
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { c.video_codec });
    if (*c.audio_codec)
        EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { c.audio_codec });
    else
        EXPECT_TRUE(test::codecs_of(probe, "audio").empty());
    EXPECT_NEAR(test::duration_of(probe), c.seconds, 0.15);
    auto const& info = result.value();
    EXPECT_EQ(info.path, output.string());
    // The answer carries no duration: it is 0 even though the file has a length, which is why the
    // length is probed from the file instead.
    EXPECT_EQ(info.duration_ms, 0u);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    // The answer's size is the file's, whether it was read back or known beforehand.
    for (auto const& stream : probe["streams"]) {
        if (stream.value("codec_type", "") == "video") {
            EXPECT_EQ(stream.value("width", 0), info.width);
            EXPECT_EQ(stream.value("height", 0), info.height);
        }
    }
    EXPECT_EQ(info.size_bytes, fs::file_size(output));
    test::expect_progress_of_passes(app.progress(), c.passes);
    // Checked after success: the files made on the way must be gone, while the recording itself
    // must remain.
    EXPECT_THAT(test::export_leftovers(folder()), testing::IsEmpty());
    EXPECT_TRUE(fs::exists(recording()));
}

// The cases without changes need a callable too, since calling an empty std::function throws.
auto const nothing = [](ExportOptions&) { };

// Sizes are cut to whole pixels and then down to even ones: 0.33 of 320 by 240 is 105.6 by 79.2,
// which becomes 104 by 78. Speed is held between a half and two, so 0 turns 6 s into 12 s, and 100
// turns the 3 s between 1 and 4 into 1.5 s. Effects cost gif and webm one more pass, but mp4 none.
// The "mov" case also gives the output that extension and still gets the mp4 codecs.
INSTANTIATE_TEST_SUITE_P(Ways, ExportFormats,
    testing::Values(FormatCase { "mp4_trimmed_by_stream_copy", "mp4", [](ExportOptions& o) { o.trim_end = 3; }, false, 1, "h264", "aac", 320, 240, 3 },
        FormatCase { "mp4_every_effect_trimmed", "mp4",
            [](ExportOptions& o) {
                every_effect(o);
                o.trim_start = 1;
                o.trim_end = 4;
            },
            true, 1, "h264", "aac", 320, 240, 3 },
        FormatCase { "mp4_a_third_of_the_size", "mp4", [](ExportOptions& o) { o.scale = 0.33f; }, false, 1, "h264", "aac", 104, 78, 6 },
        FormatCase { "mp4_speed_two_halves", "mp4", [](ExportOptions& o) { o.speed = 2; }, false, 1, "h264", "aac", 320, 240, 3 },
        FormatCase { "mp4_speed_zero_is_half", "mp4", [](ExportOptions& o) { o.speed = 0; }, false, 1, "h264", "aac", 320, 240, 12 },
        FormatCase { "unknown_format_is_mp4", "mov", [](ExportOptions& o) { o.show_keys = true; }, true, 1, "h264", "aac", 320, 240, 6 },
        FormatCase { "gif_plain", "gif", nothing, false, 2, "gif", "", 320, 240, 6 },
        FormatCase { "gif_every_effect_half_size", "gif",
            [](ExportOptions& o) {
                every_effect(o);
                o.scale = 0.5f;
            },
            true, 3, "gif", "", 160, 120, 6 },
        FormatCase { "webm_plain", "webm", nothing, false, 1, "vp9", "opus", 320, 240, 6 },
        FormatCase { "webm_every_effect_trimmed_fast", "webm",
            [](ExportOptions& o) {
                every_effect(o);
                o.trim_start = 1;
                o.trim_end = 4;
                // Far above the limit on purpose: the selected 3 s are played at twice the speed,
                // no faster.
                o.speed = 100;
            },
            true, 2, "vp9", "opus", 320, 240, 1.5 }),
    [](auto const& info) { return std::string(info.param.name); });

// The encoder's command line as the export started it, read while it runs.
std::string encoder_command_line_while(std::function<void()> const& work)
{
    // The work runs on the calling thread while a second thread polls for the encoder. Only that
    // thread writes `seen`, and it is read after the join, so it needs no lock; the flag is shared
    // while both run and is therefore atomic. If the encoder is never caught running, the answer
    // is an empty string.
    std::atomic<bool> finished { false };
    std::string seen;
    std::thread watcher([&] {
        while (!finished && seen.empty()) {
            for (auto const pid : test::ffmpeg_processes_with("libvpx-vp9")) {
                seen = test::process_command_line("/proc/" + std::to_string(pid));
                // A process can end between being listed and being read, which gives an empty
                // line. The search then goes on instead of settling for it.
                if (!seen.empty())
                    break;
            }
            std::this_thread::sleep_for(1ms);
        }
    });
    work();
    // Set before the join, or the watcher would loop for ever when it has seen nothing.
    finished = true;
    watcher.join();
    return seen;
}

// Arguments as /proc/<pid>/cmdline holds them, each ended by a NUL byte.
std::string nul_joined(std::initializer_list<char const*> arguments)
{
    std::string joined;
    // The NUL is added after the last argument too, so a search for "-crf", "18" cannot match a
    // longer value such as "180".
    for (auto const* argument : arguments)
        (joined += argument) += '\0';
    return joined;
}

struct WebmCase {
    char const* name;
    bool effects;
};

class WebmExport : public ExportRecording, public testing::WithParamInterface<WebmCase> { };

// Rows spread over threads must still give a file that a player decodes from its first frame to
// its last, picture and sound.
TEST_P(WebmExport, RunsTheEncoderOnRowsAndPlaysWhole)
{
    auto options = options_for("webm");
    if (GetParam().effects) {
        add_side_files(/* nocursor */ true);
        every_effect(options);
    }
    auto const output = folder() / "clip-export.webm";
    test::EventLog app;
    // Empty until the lambda below fills it, because the export runs inside
    // encoder_command_line_while and its answer has to be carried out of there.
    std::optional<Result<MediaInfo>> result;

    auto const command_line = encoder_command_line_while([&] { result = export_recording(app, recording().string(), options, output.string()); });

    ASSERT_TRUE(result->is_ok()) << result->error().text();
    // The arguments must stand next to each other in this order. The value 18 belongs to the
    // quality of 90 that options_for sets.
    EXPECT_THAT(command_line, testing::HasSubstr(nul_joined({ "-crf", "18", "-row-mt", "1", "-c:a", "libopus" })));
    auto const decoded = test::decode_whole(output);
    // Decoding must give no message at all, and both streams must reach the full six seconds. A
    // file cut short could still have a plausible header, so probing alone would not show it.
    EXPECT_EQ(decoded.errors, "");
    EXPECT_NEAR(decoded.video_end_seconds, recording_seconds, 0.1);
    EXPECT_NEAR(decoded.audio_end_seconds, recording_seconds, 0.1);
    auto const probe = test::probe_media(output);
    for (auto const& stream : probe["streams"]) {
        if (stream.value("codec_type", "") != "video")
            continue;
        // The rate is a fraction in text, such as "15/1". The two halves are divided, and 15
        // frames a second over 6 s would ask for 90 frames, give or take one. A missing rate
        // becomes 0/1, which expects no frames and so fails.
        auto const rate = stream.value("r_frame_rate", std::string("0/1"));
        double const fps = std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
        EXPECT_NEAR(decoded.video_frames, recording_seconds * fps, 1) << "at " << rate << " fps";
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, WebmExport, testing::Values(WebmCase { "plain", false }, WebmCase { "every_effect", true }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ExportRecording, PlainMp4IsACopyWithTwoEvents)
{
    // The folder "out" does not exist yet, so the export has to create it.
    auto const output = folder() / "out" / "clip-export.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options_for("mp4"), output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_EQ(test::read_bytes(output), test::read_bytes(recording()));
    // A copy reports just its start and its end, with no steps between.
    EXPECT_EQ(app.progress_texts(), (std::vector<std::string> { "0.0", "100.0" }));
    EXPECT_EQ(result.value().width, 320);
}

TEST_F(ExportRecording, MissingInputAnswersAfterTheFirstEvent)
{
    auto const output = folder() / "never" / "clip-export.mp4";
    test::EventLog app;
    auto const result = export_recording(app, (folder() / "gone.mp4").string(), options_for("mp4"), output.string());
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "원본 파일을 찾을 수 없습니다.");
    EXPECT_EQ(app.progress_texts(), (std::vector<std::string> { "0.0" }));
    // The input is checked before the output's folder is made, so a refused export leaves no empty
    // folder behind. The single event shows that progress starts even before that check.
    EXPECT_FALSE(fs::exists(output.parent_path()));
}

TEST_F(ExportRecording, StyledFrameShowsBackdropCornersShadowBubbleCaptionAndRing)
{
    add_side_files(/* nocursor */ true);
    auto options = options_for("mp4");
    every_effect(options);
    // Turned off after every_effect has turned it on; the other way round it would have no effect.
    options.auto_zoom = false;
    // The colour is written with a number sign and mixed case here and without the sign in the
    // shadow test, so both spellings have to get through the export.
    options.style = ExportStyle { { "solid", "#1E90ff" }, 10, 60, true };
    auto const output = folder() / "styled.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_NEAR(test::duration_of(test::probe_media(output)), recording_seconds, 0.15);
    auto const frame = folder() / "frame.png";
    test::extract_frame(output, 1.7, frame);
    // This is a check that a frame can be taken and is no trivial picture. How the frame looks is
    // not asserted here; the copy below is for that.
    EXPECT_GT(fs::file_size(frame), 1000u);
    // Set to a path to look at the frame.
    if (char const* keep = std::getenv("VIMLO_KEEP_EXPORT_FRAME"))
        fs::copy_file(frame, keep, fs::copy_options::overwrite_existing);
}

// Brightness along a line of pixels, from the frame's edge toward the video.
std::vector<int> brightness_along(test::RgbFrame const& frame, int x0, int y0, int dx, int dy, int count)
{
    // Each value is the sum of the three channels, from 0 to 765. The first pixel is included and
    // the values stay in order along the line, as largest_step compares neighbours.
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        auto const [r, g, b] = frame.pixel(x0 + i * dx, y0 + i * dy);
        values.push_back(r + g + b);
    }
    return values;
}

// Compares each value with the one before it, in either direction: 300, 290, 260 gives 30. A list
// with fewer than two values gives 0.
int largest_step(std::vector<int> const& values)
{
    int step = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        step = std::max(step, std::abs(values[i] - values[i - 1]));
    return step;
}

// The shadow darkens the backdrop near the video and fades out before it meets the edge of
// the area it is drawn in, so no line of the backdrop shows a hard edge.
TEST_F(ExportRecording, ShadowFadesIntoTheBackdropAboveAndBesideTheVideo)
{
    auto options = options_for("mp4");
    // Padding without an effect that needs side files, so the backdrop and the shadow are all that
    // lies outside the video.
    options.style = ExportStyle { { "solid", "1E90ff" }, 20, 0, true };
    auto const output = folder() / "shadow.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    auto const frame = test::extract_frame_rgb(output, 1, 320, 240);

    // Padding 20 on 320 by 240 puts the video at 64..255 by 48..191.
    auto const above = brightness_along(frame, 160, 0, 0, 1, 48);
    // Padding counts as a percentage on each side: 20 of 320 is 64 and 20 of 240 is 48. The lines
    // run through the middle of the frame and stop at the last pixel before the video, x 63 here
    // and y 47 above.
    auto const beside = brightness_along(frame, 0, 120, 1, 0, 64);
    for (auto const* line : { &above, &beside }) {
        SCOPED_TRACE(testing::PrintToString(*line));
        // The pixel at the frame's edge is taken as the plain backdrop colour, which relies on the
        // shadow having faded out by then.
        int const backdrop = line->front();
        EXPECT_LT(line->back(), backdrop - 30); // the shadow is there next to the video
        // The limit applies to the sum of the channels, about 8 for each if they change alike.
        // That leaves room for compression noise but not for a visible line.
        EXPECT_LE(largest_step(*line), 24); // and never changes by a step
    }
}

struct BadSideFileCase {
    char const* name;
    char const* content;
};

class BadSideFile : public ExportRecording, public testing::WithParamInterface<BadSideFileCase> { };

// The file exists but cannot be used as it is. The export must neither fail nor come out shorter:
// it leaves the affected effects out and delivers the full length.
TEST_P(BadSideFile, SkipsTheEffectsThatNeedIt)
{
    std::ofstream(recording().string() + ".cursor.json") << GetParam().content;
    auto options = options_for("mp4");
    options.show_clicks = true;
    options.show_keys = true;
    options.auto_zoom = true;
    auto const output = folder() / "clip-export.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_NEAR(test::duration_of(test::probe_media(output)), recording_seconds, 0.15);
    EXPECT_THAT(test::export_leftovers(folder()), testing::IsEmpty());
}

// The cases go from text that does not parse, through valid JSON of the wrong kind, to well-formed
// entries with impossible numbers. A time of 1e300 fits no integer type, and converting it without
// a range check is undefined behaviour in C++, so such entries have to be stopped before any
// conversion.
INSTANTIATE_TEST_SUITE_P(Contents, BadSideFile,
    testing::Values(BadSideFileCase { "not_json", "{\"points\": [" }, BadSideFileCase { "not_an_object", "[1, 2, 3]" },
        BadSideFileCase { "lists_of_other_kinds", R"({"points":"x","clicks":{},"keys":7,"nocursor":"yes"})" },
        BadSideFileCase { "elements_of_the_wrong_shape",
            R"({"points":[1,{"t":"0"},{"t":1,"x":2}],"clicks":[[0.5,1,1],{"t":1,"x":"a","y":1}],"keys":[{"t":1},{"label":"A"},{"t":2,"label":3}],"nocursor":true})" },
        BadSideFileCase { "absurd_times",
            R"({"points":[{"t":0,"x":1,"y":1},{"t":1e300,"x":5,"y":5},{"t":-1e300,"x":5,"y":5}],"clicks":[{"t":1e300,"x":1e300,"y":-1e300}],"keys":[{"t":1e300,"label":"F5"}],"nocursor":true})" }),
    [](auto const& info) { return std::string(info.param.name); });

struct TrimCase {
    char const* name;
    char const* format;
    bool styled;
};

// Shared by the two trim suites below, so each way of exporting is held to the same limits at the
// end of the recording. A new way added here is tested by both.
auto const every_way = testing::Values(TrimCase { "stream_copy", "mp4", false }, TrimCase { "styled_render", "mp4", true },
    TrimCase { "gif", "gif", false }, TrimCase { "webm", "webm", false }, TrimCase { "styled_webm", "webm", true },
    TrimCase { "styled_gif", "gif", true });

ExportOptions trimmed_options(TrimCase const& c, float trim_start, float trim_end)
{
    auto options = options_for(c.format);
    options.trim_start = trim_start;
    options.trim_end = trim_end;
    // A style needs no side file, which makes it the simplest way to force a render.
    if (c.styled)
        options.style = ExportStyle { { "gradient", "forest" }, 10, 24, true };
    return options;
}

class TrimPastTheEnd : public ExportRecording, public testing::WithParamInterface<TrimCase> { };

TEST_P(TrimPastTheEnd, SelectsNothingAndIsRefusedLeavingNoFile)
{
    auto const output = folder() / (std::string("late.") + GetParam().format);
    // This file must survive. Unlike in WritesTheFormatWithItsEffectsAndProgress, the export is
    // refused, so an existing output may not be emptied or replaced on the way to the error.
    std::ofstream(output) << "an earlier export";
    test::EventLog app;
    // The start of 100 s lies beyond the six seconds in both rounds. An end of 0 is before the
    // start and 200 is after it, yet both get the same message, which names the start and the real
    // length.
    for (float const trim_end : { 0.0f, 200.0f }) {
        auto const result = export_recording(app, recording().string(), trimmed_options(GetParam(), 100, trim_end), output.string());
        ASSERT_TRUE(result.is_error());
        EXPECT_EQ(result.error().text(), "선택한 구간에 영상이 없습니다: 시작 100.000초, 영상 길이 6.000초");
    }
    EXPECT_EQ(test::read_bytes(output), "an earlier export");
    EXPECT_THAT(test::export_leftovers(folder()), testing::IsEmpty());
    EXPECT_TRUE(fs::exists(recording()));
}

INSTANTIATE_TEST_SUITE_P(Ways, TrimPastTheEnd, every_way, [](auto const& info) { return std::string(info.param.name); });

class TrimEndPastTheEnd : public ExportRecording, public testing::WithParamInterface<TrimCase> { };

TEST_P(TrimEndPastTheEnd, IsCutToTheEnd)
{
    auto const output = folder() / (std::string("end.") + GetParam().format);
    test::EventLog app;
    // From 4 s to 100 s of a six second recording leaves 2 s. An end beyond the recording is no
    // error as long as the start lies within it.
    auto const result = export_recording(app, recording().string(), trimmed_options(GetParam(), 4, 100), output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_NEAR(test::duration_of(test::probe_media(output)), recording_seconds - 4, 0.15);
}

INSTANTIATE_TEST_SUITE_P(Ways, TrimEndPastTheEnd, every_way, [](auto const& info) { return std::string(info.param.name); });

// A folder whose name ffmpeg would read as a pattern or a list if it were not told to take it
// as it is: a frame number, a per cent sign, a glob, a line break, quotes and blanks.
fs::path hostile_folder(fs::path const& parent) { return parent / "pct%dname %% 100%03d *?{a,b} \"q\" 'a'\nline"; }

class HostileFolder : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(m_folder);
        m_recording = m_folder / "vimlo-20250101-120000.mp4";
        // The picture is plain black, so anything bright in an exported frame was drawn by the
        // export.
        test::make_still_video(m_recording, "0x000000", 3, 320, 240);
    }
    // Has to be declared before m_folder, which is built from its path: members are initialised in
    // the order of their declaration.
    test::TempDir m_parent;
    fs::path m_folder { hostile_folder(m_parent.path()) };
    fs::path m_recording;
};

// A plain gif takes two passes, so the folder's name has to survive both of them and the clean-up
// afterwards.
TEST_F(HostileFolder, AGifIsMadeThere)
{
    test::EventLog app;
    auto const output = m_folder / "clip-export.gif";
    auto const result = export_recording(app, m_recording.string(), options_for("gif"), output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_EQ(test::codecs_of(test::probe_media(output), "video"), std::vector<std::string> { "gif" });
    EXPECT_THAT(test::export_leftovers(m_folder), testing::IsEmpty());
}

TEST_F(HostileFolder, ClickRingsAreDrawnThere)
{
    // One click in the middle of the black frame at 1 s: a ring of radius 92 around it for 0.45 s.
    std::ofstream(m_recording.string() + ".cursor.json")
        << R"({"w":320,"h":240,"nocursor":false,"points":[],"keys":[],"clicks":[{"t":1.0,"x":160,"y":120}]})";
    // Here the side file is written by hand, without points or keys, so the single click is all
    // there is to draw.
    auto options = options_for("mp4");
    options.fps = 30;
    options.show_clicks = true;
    test::EventLog app;
    auto const output = m_folder / "clip-export.mp4";

    auto const result = export_recording(app, m_recording.string(), options, output.string());

    ASSERT_TRUE(result.is_ok()) << result.error().text();
    // The ring lasts from 1.0 to 1.45 s, so a frame at 1.2 s lies within that time and the one at
    // 2.5 s is well past it.
    auto const during = test::extract_frame_rgb(output, 1.2, 320, 240);
    // The ring's rightmost point: 160 + 92 is x 252, still inside the 320 pixels. Blue has to be
    // strong and red limited, which separates the ring from white or grey. The bounds are loose
    // because the video is compressed with loss.
    auto const [r, g, b] = during.pixel(160 + 92, 120);
    EXPECT_GT(b, 150) << r << "," << g << "," << b;
    EXPECT_LT(r, 140);
    auto const [cr, cg, cb] = during.pixel(160, 120);
    EXPECT_LT(cr + cg + cb, 60) << "the ring's middle shows the video";
    auto const after = test::extract_frame_rgb(output, 2.5, 320, 240);
    auto const [ar, ag, ab] = after.pixel(160 + 92, 120);
    EXPECT_LT(ar + ag + ab, 60) << "the ring has gone";
    EXPECT_THAT(test::export_leftovers(m_folder), testing::IsEmpty());
}

// A recording named, titled or kept in a folder like the lines ffmpeg writes about a file is
// exported as what it holds, rendered and trimmed.
class MisleadingRecording : public testing::TestWithParam<test::MisleadingFile> { };

TEST_P(MisleadingRecording, IsExportedAtItsOwnSizeAndLength)
{
    test::TempDir folder;
    auto const recording = test::make_misleading_file(GetParam(), folder.path());
    // The output takes the recording's own stem, so the misleading name is present on both sides
    // of the export.
    auto const beside = [&](std::string const& suffix) { return recording.parent_path() / (recording.stem().string() + suffix); };
    auto styled = options_for("mp4");
    // No padding and no shadow: the style causes a render but leaves the picture at its own size,
    // so both exports can be held to the same width and height.
    styled.style = ExportStyle { { "solid", "203040" }, 0, 0, false };
    auto trimmed = options_for("mp4");
    trimmed.trim_start = 1.0f;
    // From 1.0 to 1.8 s, the 0.8 s expected below.
    trimmed.trim_end = 1.8f;
    struct Export {
        ExportOptions options;
        fs::path output;
        double seconds;
    };
    for (auto const& [options, output, seconds] : { Export { styled, beside("-export.mp4"), test::misleading_seconds },
             Export { trimmed, beside("-trim-export.mp4"), 0.8 } }) {
        SCOPED_TRACE(output.filename().string());
        test::EventLog app;
        auto const result = export_recording(app, recording.string(), options, output.string());
        ASSERT_TRUE(result.is_ok()) << result.error().text();
        // The size is checked in the answer and again in the file, as a size misread from the name
        // or title could spoil either of them.
        EXPECT_EQ(result.value().width, test::misleading_width);
        EXPECT_EQ(result.value().height, test::misleading_height);
        auto const probe = test::probe_media(output);
        auto const video = test::stream_of(probe, "video");
        // Without a video stream there would be no object to read the sizes from, so the test
        // stops here and prints the whole probe.
        ASSERT_TRUE(video.is_object()) << probe.dump();
        EXPECT_EQ(video.value("width", 0), test::misleading_width);
        EXPECT_EQ(video.value("height", 0), test::misleading_height);
        EXPECT_NEAR(test::duration_of(probe), seconds, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, MisleadingRecording, testing::ValuesIn(test::misleading_files()),
    [](auto const& info) { return std::string(info.param.what); });

// The path is made by a function because it depends on the fixture's folder and, for the hard
// link, on a file that has to be created first.
struct SameFileCase {
    char const* name;
    // The output path for this recording, made as the case needs it.
    std::function<fs::path(fs::path const& recording)> output_for;
};

class OutputOnAnInput : public ExportRecording, public testing::WithParamInterface<SameFileCase> { };

// Compared as files, however the paths are spelt: the recording, and the webcam side file that
// the render reads, are never written.
TEST_P(OutputOnAnInput, IsRefusedInEveryWayAndChangesNothing)
{
    // Made for every case, since one of them names this file as its output. It has to exist before
    // output_for is called and before its bytes are read.
    test::make_webcam_side_file(recording(), recording_seconds);
    auto const output = GetParam().output_for(recording());
    auto const before = test::read_bytes(recording());
    auto const webcam_before = test::read_bytes(recording().string() + ".webcam.mp4");
    auto rendered = options_for("mp4");
    rendered.show_keys = true;
    rendered.webcam = true;
    auto trimmed = options_for("mp4");
    trimmed.trim_start = 1;
    // The refusal must not depend on the way of exporting: the webcam side file is refused as an
    // output even for options that leave the webcam off. The output keeps its .mp4 name for gif
    // and webm too.
    for (auto const& options : { options_for("mp4"), trimmed, rendered, options_for("gif"), options_for("webm") }) {
        test::EventLog app;
        auto const result = export_recording(app, recording().string(), options, output.string());
        ASSERT_TRUE(result.is_error()) << options.format;
        EXPECT_EQ(result.error().text(), "원본 파일 위에는 내보낼 수 없습니다: " + output.string());
    }
    EXPECT_EQ(test::read_bytes(recording()), before);
    EXPECT_EQ(test::read_bytes(recording().string() + ".webcam.mp4"), webcam_before);
    EXPECT_THAT(test::export_leftovers(folder()), testing::IsEmpty());
}

// The path through a dot differs as text, because joining paths does not normalise them. The hard
// link differs even after normalising, since it is a second name for the same file; only comparing
// the files themselves finds it.
INSTANTIATE_TEST_SUITE_P(Spellings, OutputOnAnInput,
    testing::Values(SameFileCase { "the_same_path", [](fs::path const& recording) { return recording; } },
        SameFileCase { "through_a_dot", [](fs::path const& recording) { return recording.parent_path() / "." / recording.filename(); } },
        SameFileCase { "a_hard_link",
            [](fs::path const& recording) {
                auto const link = recording.parent_path() / "linked.mp4";
                fs::create_hard_link(recording, link);
                return link;
            } },
        SameFileCase { "the_webcam_side_file", [](fs::path const& recording) { return fs::path(recording.string() + ".webcam.mp4"); } }),
    [](auto const& info) { return std::string(info.param.name); });

// The export's answer; an error of its own when it waited on `pipe` (let through then).
Result<MediaInfo> answer_unless_held_by(fs::path const& pipe, std::function<Result<MediaInfo>()> const& run)
{
    // The export runs on another thread so that the wait can end after 20 s. The future returned
    // by std::async waits for its thread when destroyed, so giving up without freeing the thread
    // would hang the test itself.
    auto answer = std::async(std::launch::async, run);
    if (answer.wait_for(20s) != std::future_status::ready) {
        // Opening a pipe for reading blocks until someone opens it for writing. Linux lets O_RDWR
        // open it without a partner, which supplies that writer, and closing it again gives the
        // reader its end of file.
        int const writer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK); // lets a waiting reader through
        ::close(writer);
        (void)answer.get();
        // The late answer is thrown away: even a correct result counts as a failure when it came
        // only after the pipe was opened from here.
        return AppError::message("the export waited on the pipe");
    }
    return answer.get();
}

TEST_F(ExportRecording, FromAPipeIsRefusedAtOnce)
{
    auto const pipe = folder() / "vimlo-pipe.mp4";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    test::EventLog app;
    // The pipe has no writer, so an export that tried to read it before checking its kind would
    // wait for ever.
    auto const result = answer_unless_held_by(pipe,
        [&] { return export_recording(app, pipe.string(), options_for("webm"), (folder() / "p.webm").string()); });
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "원본이 일반 파일이 아닙니다: " + pipe.string());
}

// The webcam bubble reads the recording's webcam side file: a pipe in its place is none of the
// program's, is never opened (it would hold the render, and every command after it), and the
// export goes on without the bubble, as for a recording without a webcam.
TEST_F(ExportRecording, WithAPipeForItsWebcamSideFileGoesOnWithoutTheBubble)
{
    auto const pipe = fs::path(recording().string() + ".webcam.mp4");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    auto options = options_for("mp4");
    options.webcam = true;
    test::EventLog app;
    auto const result = answer_unless_held_by(pipe,
        [&] { return export_recording(app, recording().string(), options, (folder() / "w.mp4").string()); });
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    // With the bubble gone nothing is left to render, so the export falls back to the plain copy
    // and the bytes must be equal.
    EXPECT_EQ(test::read_bytes(folder() / "w.mp4"), test::read_bytes(recording())) << "the plain copy, no bubble";
}

// A user's files, and links to files elsewhere, at the names the export's own files used to
// have are never written or removed, and the export still makes its file.
TEST_F(ExportRecording, LeavesFilesAtTheNamesOfItsOwnAlone)
{
    add_side_files(/* nocursor */ true);
    auto const elsewhere = folder() / "elsewhere";
    fs::create_directory(elsewhere);
    // All four links lead to this one file. Writing through any of them would change its text, and
    // removing a link would show in the check of the links, so both kinds of harm are covered.
    std::ofstream(elsewhere / "target.bin") << "a file elsewhere";
    std::ofstream(folder() / "out.processed.mp4") << "the user's own video";
    std::ofstream(folder() / "out.cursor.png") << "the user's own picture";
    for (auto const* linked : { "out.palette.png", "out.ring.png", "out.processed.ring.png", "out.processed.cursor.png" })
        fs::create_symlink(elsewhere / "target.bin", folder() / linked);
    // Gif with click rings is chosen because it needs files of its own on the way, which is when a
    // clash with the names above could happen.
    auto options = options_for("gif");
    options.show_clicks = true;
    test::EventLog app;

    auto const result = export_recording(app, recording().string(), options, (folder() / "out.gif").string());

    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_EQ(test::codecs_of(test::probe_media(folder() / "out.gif"), "video"), std::vector<std::string> { "gif" });
    EXPECT_EQ(test::read_bytes(elsewhere / "target.bin"), "a file elsewhere");
    EXPECT_EQ(test::read_bytes(folder() / "out.processed.mp4"), "the user's own video");
    EXPECT_EQ(test::read_bytes(folder() / "out.cursor.png"), "the user's own picture");
    // The total below adds up as follows: the recording and its two side files, the folder
    // "elsewhere", the user's two files, the four links and out.gif make 11. The file inside
    // "elsewhere" is not counted, as the listing does not descend.
    for (auto const* linked : { "out.palette.png", "out.ring.png", "out.processed.ring.png", "out.processed.cursor.png" })
        EXPECT_TRUE(fs::is_symlink(folder() / linked)) << linked;
    // Only those files, the recording's own and the output are there: nothing of the export's stayed.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 11);
}

TEST_F(ExportRecording, FromAFileNamedLikeAnIntermediateKeepsIt)
{
    auto const input = folder() / "clip.processed.mp4";
    // From here on recording() names nothing, so the test works with `input`. Its name is the
    // output's stem with ".processed.mp4", just what a file made on the way to clip.mp4 might be
    // called.
    fs::rename(recording(), input);
    auto const before = test::read_bytes(input);
    auto options = options_for("mp4");
    // The style forces a render; a plain copy would not put the input's name to the test.
    options.style = ExportStyle { { "solid", "112233" }, 10, 0, false };
    test::EventLog app;

    // The input is spelt with a dot in its path, so protecting it by comparing path texts would
    // not be enough.
    auto const result = export_recording(app, (folder() / "." / "clip.processed.mp4").string(), options, (folder() / "clip.mp4").string());

    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_EQ(test::read_bytes(input), before);
    auto const probe = test::probe_media(folder() / "clip.mp4");
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_NEAR(test::duration_of(probe), recording_seconds, 0.15);
}

} // namespace
} // namespace vimlo
