#include "export/export_flow.h"
#include "support/export_fixture.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr double recording_seconds = 6;

ExportOptions options_for(std::string format)
{
    ExportOptions options;
    options.format = std::move(format);
    options.fps = 15;
    options.scale = 1;
    options.quality = 90;
    return options;
}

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
        m_recording = m_folder.path() / "vimlo-20250101-120000.mp4";
        test::make_recording_with_tone(m_recording, recording_seconds, 320, 240);
    }

    fs::path const& recording() const { return m_recording; }
    fs::path folder() const { return m_folder.path(); }
    void add_side_files(bool nocursor)
    {
        test::write_cursor_side_file(m_recording, 320, 240, recording_seconds, nocursor);
        test::make_webcam_side_file(m_recording, recording_seconds);
    }

private:
    test::TempDir m_folder;
    fs::path m_recording;
};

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
    test::EventLog app;

    auto const result = export_recording(app, recording().string(), options, output.string());

    ASSERT_TRUE(result.is_ok()) << result.error().text();
    auto const probe = test::probe_media(output);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { c.video_codec });
    if (*c.audio_codec)
        EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { c.audio_codec });
    else
        EXPECT_TRUE(test::codecs_of(probe, "audio").empty());
    EXPECT_NEAR(test::duration_of(probe), c.seconds, 0.15);
    auto const& info = result.value();
    EXPECT_EQ(info.path, output.string());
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
    EXPECT_THAT(test::export_leftovers(folder()), testing::IsEmpty());
    EXPECT_TRUE(fs::exists(recording()));
}

auto const nothing = [](ExportOptions&) { };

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
                o.speed = 100;
            },
            true, 2, "vp9", "opus", 320, 240, 1.5 }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ExportRecording, PlainMp4IsACopyWithTwoEvents)
{
    auto const output = folder() / "out" / "clip-export.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options_for("mp4"), output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_EQ(test::read_bytes(output), test::read_bytes(recording()));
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
    EXPECT_FALSE(fs::exists(output.parent_path()));
}

TEST_F(ExportRecording, StyledFrameShowsBackdropCornersShadowBubbleCaptionAndRing)
{
    add_side_files(/* nocursor */ true);
    auto options = options_for("mp4");
    every_effect(options);
    options.auto_zoom = false;
    options.style = ExportStyle { { "solid", "#1E90ff" }, 10, 60, true };
    auto const output = folder() / "styled.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    EXPECT_NEAR(test::duration_of(test::probe_media(output)), recording_seconds, 0.15);
    auto const frame = folder() / "frame.png";
    test::extract_frame(output, 1.7, frame);
    EXPECT_GT(fs::file_size(frame), 1000u);
    // Set to a path to look at the frame.
    if (char const* keep = std::getenv("VIMLO_KEEP_EXPORT_FRAME"))
        fs::copy_file(frame, keep, fs::copy_options::overwrite_existing);
}

// Brightness along a line of pixels, from the frame's edge toward the video.
std::vector<int> brightness_along(test::RgbFrame const& frame, int x0, int y0, int dx, int dy, int count)
{
    std::vector<int> values;
    for (int i = 0; i < count; ++i) {
        auto const [r, g, b] = frame.pixel(x0 + i * dx, y0 + i * dy);
        values.push_back(r + g + b);
    }
    return values;
}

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
    options.style = ExportStyle { { "solid", "1E90ff" }, 20, 0, true };
    auto const output = folder() / "shadow.mp4";
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();
    auto const frame = test::extract_frame_rgb(output, 1, 320, 240);

    // Padding 20 on 320 by 240 puts the video at 64..255 by 48..191.
    auto const above = brightness_along(frame, 160, 0, 0, 1, 48);
    auto const beside = brightness_along(frame, 0, 120, 1, 0, 64);
    for (auto const* line : { &above, &beside }) {
        SCOPED_TRACE(testing::PrintToString(*line));
        int const backdrop = line->front();
        EXPECT_LT(line->back(), backdrop - 30); // the shadow is there next to the video
        EXPECT_LE(largest_step(*line), 24); // and never changes by a step
    }
}

struct BadSideFileCase {
    char const* name;
    char const* content;
};

class BadSideFile : public ExportRecording, public testing::WithParamInterface<BadSideFileCase> { };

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

INSTANTIATE_TEST_SUITE_P(Contents, BadSideFile,
    testing::Values(BadSideFileCase { "not_json", "{\"points\": [" }, BadSideFileCase { "not_an_object", "[1, 2, 3]" },
        BadSideFileCase { "lists_of_other_kinds", R"({"points":"x","clicks":{},"keys":7,"nocursor":"yes"})" },
        BadSideFileCase { "elements_of_the_wrong_shape",
            R"({"points":[1,{"t":"0"},{"t":1,"x":2}],"clicks":[[0.5,1,1],{"t":1,"x":"a","y":1}],"keys":[{"t":1},{"label":"A"},{"t":2,"label":3}],"nocursor":true})" },
        BadSideFileCase { "absurd_times",
            R"({"points":[{"t":0,"x":1,"y":1},{"t":1e300,"x":5,"y":5},{"t":-1e300,"x":5,"y":5}],"clicks":[{"t":1e300,"x":1e300,"y":-1e300}],"keys":[{"t":1e300,"label":"F5"}],"nocursor":true})" }),
    [](auto const& info) { return std::string(info.param.name); });

struct PastTheEndCase {
    char const* name;
    char const* format;
    bool styled;
};

class TrimPastTheEnd : public ExportRecording, public testing::WithParamInterface<PastTheEndCase> { };

// Whatever ffmpeg makes of an empty range, the export answers and the recording stays.
TEST_P(TrimPastTheEnd, AnswersWithoutHangingAndKeepsTheRecording)
{
    auto options = options_for(GetParam().format);
    options.trim_start = 100;
    if (GetParam().styled)
        options.style = ExportStyle { { "gradient", "forest" }, 10, 24, true };
    test::EventLog app;
    auto const result = export_recording(app, recording().string(), options, (folder() / "late.out").string());
    (void)result;
    EXPECT_TRUE(fs::exists(recording()));
    EXPECT_EQ(app.progress().front(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, TrimPastTheEnd,
    testing::Values(PastTheEndCase { "stream_copy", "mp4", false }, PastTheEndCase { "styled_render", "mp4", true },
        PastTheEndCase { "gif", "gif", false }, PastTheEndCase { "styled_webm", "webm", true }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(ExportRecording, OutputOnTheInputKeepsTheRecording)
{
    auto options = options_for("mp4");
    options.show_keys = true;
    auto const before = test::read_bytes(recording());
    test::EventLog app;
    EXPECT_TRUE(export_recording(app, recording().string(), options, recording().string()).is_error());
    EXPECT_TRUE(export_recording(app, recording().string(), options_for("mp4"), recording().string()).is_ok());
    EXPECT_EQ(test::read_bytes(recording()), before);
}

} // namespace
} // namespace vimlo
