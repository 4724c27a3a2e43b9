// The render draws its still parts once and repeats them; its pictures must be those of the
// graph that draws everything anew for every frame. Both graphs go through the same render on
// the same recording, and every decoded frame of the two outputs is compared.

#include "export/export_flow.h"
#include "export/studio_render.h"
#include "ffmpeg/join.h"
#include "support/export_fixture.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr double recording_seconds = 3;
constexpr int recording_width = 640;
constexpr int recording_height = 360;

ExportOptions every_effect()
{
    ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    options.scale = 1;
    options.quality = 90;
    options.show_clicks = true;
    options.show_keys = true;
    options.auto_zoom = true;
    options.webcam = true;
    // A solid canvas: the per-frame graph's gradient takes a random end point on every run.
    options.style = ExportStyle { { "solid", "#1E90ff" }, 10, 24, true };
    return options;
}

ExportProgress quiet_progress() { return ExportProgress { [](float) { }, recording_seconds, 1, 0, -1 }; }

// The two graphs with a lossless encoder, so that the decoded frames are the pictures the graphs
// drew: H.264's own rounding makes two encodes of pictures that differ in a few pixels drift
// apart by more than the pictures do.
StudioFacts lossless(StudioFacts facts)
{
    facts.encoder = "libx264";
    facts.encoder_quality = { "-preset", "ultrafast", "-qp", "0" };
    return facts;
}

// One known difference is taken out of the per-frame graph: its masks read each pixel through
// geq's default bilinear lookup, which repeats the next-to-last row and column of the picture in
// the last ones (a few grey levels on most pictures, more on sharp test patterns). Read
// without interpolation, every pixel is the picture's own, as the masks drawn once leave it.
Arguments lossless_per_frame(fs::path const& recording, ExportOptions const& options, fs::path const& output, StudioFacts const& facts)
{
    auto arguments = per_frame_studio_arguments(recording, options, output, lossless(facts));
    auto graph = std::find(arguments.begin(), arguments.end(), "-filter_complex");
    if (graph == arguments.end() || graph + 1 == arguments.end())
        return arguments;
    std::string& text = *(graph + 1);
    for (auto at = text.find("geq=r="); at != std::string::npos; at = text.find("geq=r=", at + 1))
        text.replace(at, 4, "geq=interpolation=nearest:");
    return arguments;
}

Arguments lossless_once(fs::path const& recording, ExportOptions const& options, fs::path const& output, StudioFacts const& facts)
{
    return studio_arguments(recording, options, output, lossless(facts));
}

struct SameCase {
    char const* name;
    std::function<void(ExportOptions&)> choose;
    int width; // of the output
    int height;
};

class SamePictures : public testing::TestWithParam<SameCase> {
protected:
    void SetUp() override
    {
        m_recording = m_folder.path() / "vimlo-20250101-120000.mp4";
        test::make_recording_with_tone(m_recording, recording_seconds, recording_width, recording_height);
        test::write_cursor_side_file(m_recording, recording_width, recording_height, recording_seconds, /* nocursor */ true);
        test::make_webcam_side_file(m_recording, recording_seconds);
    }

    test::TempDir m_folder;
    fs::path m_recording;
};

TEST_P(SamePictures, AsTheGraphThatDrawsEveryFrameAnew)
{
    auto const& c = GetParam();
    auto options = every_effect();
    c.choose(options);
    auto const per_frame = m_folder.path() / "per-frame.processed.mp4";
    auto const once = m_folder.path() / "once.processed.mp4";
    auto progress = quiet_progress();
    auto const reference = render_studio_mp4_with(lossless_per_frame, m_recording, options, per_frame, progress);
    ASSERT_TRUE(reference.is_ok()) << reference.error().text();
    progress = quiet_progress();
    auto const rendered = render_studio_mp4_with(lossless_once, m_recording, options, once, progress);
    ASSERT_TRUE(rendered.is_ok()) << rendered.error().text();

    auto const expected = test::decode_frames(per_frame, c.width, c.height);
    auto const got = test::decode_frames(once, c.width, c.height);
    ASSERT_GE(expected.size(), 10u);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_GE(test::psnr(got[i], expected[i]), 50.0) << "frame " << i;
    // The sound is the same stream either way.
    EXPECT_EQ(test::codecs_of(test::probe_media(once), "audio"), std::vector<std::string> { "aac" });
}

INSTANTIATE_TEST_SUITE_P(Effects, SamePictures,
    testing::Values(SameCase { "every_effect", [](ExportOptions&) { }, recording_width, recording_height },
        SameCase { "rounded_corners_without_shadow",
            [](ExportOptions& o) {
                o.style = ExportStyle { { "solid", "203040" }, 20, 60, false };
                o.webcam = false;
            },
            recording_width, recording_height },
        SameCase { "padding_alone",
            [](ExportOptions& o) {
                o.style = ExportStyle { { "none", "" }, 6, 0, false };
                o.show_clicks = false;
                o.auto_zoom = false;
            },
            recording_width, recording_height },
        SameCase { "trimmed_faster_and_smaller",
            [](ExportOptions& o) {
                // Trim points on the recording's frames: there the per-frame graph has no
                // empty first frame either.
                o.trim_start = 1;
                o.trim_end = 2.5f;
                o.speed = 1.5f;
                o.scale = 0.5f;
            },
            recording_width / 2, recording_height / 2 }),
    [](auto const& info) { return std::string(info.param.name); });

// A recording made of two stretches, each a different bright colour, joined as a paused and
// resumed recording is; key frames every half second.
class BrightJoinedRecording : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new test::TempDir();
        std::vector<fs::path> stretches;
        for (auto const* colour : { "0xd0d0d0", "0xe0c080" }) {
            auto const stretch = s_folder->path() / fmt::format("stretch-{}.mp4", stretches.size());
            test::make_still_video(stretch, colour, stretch_seconds, width, height);
            stretches.push_back(stretch);
        }
        s_recording = s_folder->path() / "vimlo-20250101-120000.mp4";
        auto const joined = concat_segments(stretches, s_recording);
        ASSERT_TRUE(joined.is_ok()) << joined.error().text();
        // A webcam of one colour that the recording never shows, for the bubble.
        test::make_still_video(s_recording.string() + ".webcam.mp4", "0x2040ff", 2 * stretch_seconds, 160, 120);
    }

    static void TearDownTestSuite()
    {
        delete s_folder;
        s_folder = nullptr;
    }

    static constexpr double stretch_seconds = 1.5;
    static constexpr int width = 320;
    static constexpr int height = 240;
    static test::TempDir* s_folder;
    static fs::path s_recording;
};

test::TempDir* BrightJoinedRecording::s_folder = nullptr;
fs::path BrightJoinedRecording::s_recording;

class TrimStart : public BrightJoinedRecording, public testing::WithParamInterface<float> { };

// The bug this guards against: a trim start more than half a frame before the next frame of
// the recording gave a first frame with the canvas and the shadow's black box but no video.
TEST_P(TrimStart, TheExportBeginsWithTheTrimmedRecordingsFirstFrame)
{
    float const start = GetParam();
    ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    options.scale = 1;
    options.quality = 90;
    options.trim_start = start;
    options.trim_end = start + 0.4f;
    options.style = ExportStyle { { "gradient", "sunset" }, 10, 0, true };
    auto const output = s_folder->path() / fmt::format("trimmed-at-{}.mp4", start);
    test::EventLog app;
    auto const result = export_recording(app, s_recording.string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();

    // Padding 10 keeps the video's centre at the frame's centre.
    auto const first = test::extract_frame_rgb(s_recording, start, width, height).pixel(width / 2, height / 2);
    auto const shown = test::extract_frame_rgb(output, 0, width, height).pixel(width / 2, height / 2);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_NEAR(shown[channel], first[channel], 12) << "channel " << channel;
    // And no frame after it is dark there either.
    auto const frames = test::decode_frames(output, width, height);
    ASSERT_GE(frames.size(), 10u);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_GT(static_cast<unsigned char>(frames[i][static_cast<std::size_t>(height / 2 * width + width / 2)]), 150) << "frame " << i;
}

// On and off the key frames (every 0.5 s), on and just past the join (1.5 s); off them, both
// nearer the earlier and nearer the later of two frames.
INSTANTIATE_TEST_SUITE_P(OnAndOffKeyFramesAndJoins, TrimStart, testing::Values(0.51f, 1.0f, 1.45f, 1.5f, 1.51f, 2.26f),
    [](auto const& info) { return fmt::format("at_{}ms", static_cast<int>(info.param * 1000 + 0.5f)); });

class TrimmedBubble : public BrightJoinedRecording, public testing::WithParamInterface<float> { };

// The webcam is read from the trim start as the recording is; its first frame there must be in
// the bubble from the export's first frame on, wherever the trim start falls between its frames.
TEST_P(TrimmedBubble, IsInTheFirstFrame)
{
    float const start = GetParam();
    ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    options.scale = 1;
    options.quality = 90;
    options.trim_start = start;
    options.trim_end = start + 0.4f;
    options.webcam = true;
    auto const output = s_folder->path() / fmt::format("bubble-at-{}.mp4", start);
    test::EventLog app;
    auto const result = export_recording(app, s_recording.string(), options, output.string());
    ASSERT_TRUE(result.is_ok()) << result.error().text();

    // A 320 by 240 frame has a bubble 160 across, 26 pixels from the bottom right corner.
    int const centre_x = width - 26 - 80;
    int const centre_y = height - 26 - 80;
    auto const frames = test::decode_frames(output, width, height);
    ASSERT_GE(frames.size(), 10u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        auto const luma = static_cast<unsigned char>(frames[i][static_cast<std::size_t>(centre_y * width + centre_x)]);
        EXPECT_LT(luma, 110) << "frame " << i << ": the recording's grey instead of the bubble's blue";
    }
    auto const first = test::extract_frame_rgb(output, 0, width, height).pixel(centre_x, centre_y);
    EXPECT_NEAR(first[0], 0x20, 16);
    EXPECT_NEAR(first[1], 0x40, 16);
    EXPECT_NEAR(first[2], 0xff, 16);
}

INSTANTIATE_TEST_SUITE_P(OnAndOffItsFrames, TrimmedBubble, testing::Values(0.5f, 0.51f, 1.02f, 1.51f, 2.26f),
    [](auto const& info) { return fmt::format("at_{}ms", static_cast<int>(info.param * 1000 + 0.5f)); });

} // namespace
} // namespace vimlo
