#include "ffmpeg/probes.h"

#include "ffmpeg/container_duration.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/quiet_run.h"
#include "ffmpeg/run.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

struct DurationCase {
    char const* what;
    std::string text;
    double seconds;
};

class DurationText : public testing::TestWithParam<DurationCase> { };

TEST_P(DurationText, ReadsTheFirstParsableDurationLine)
{
    EXPECT_DOUBLE_EQ(duration_from_diagnostics(GetParam().text), GetParam().seconds);
}

INSTANTIATE_TEST_SUITE_P(Lines, DurationText,
    testing::Values(DurationCase { "with more fields", "Input #0\n  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n", 65.5 },
        DurationCase { "n/a skipped for a later line", "  Duration: N/A, bitrate: N/A\n  Duration: 01:00:00.25\r\n", 3600.25 },
        DurationCase { "two parts only", "Duration: 01:05.5\n", 0 },
        DurationCase { "no line", "Stream #0:0: Video: h264\n", 0 },
        DurationCase { "empty", "", 0 }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct SizeCase {
    char const* what;
    std::string text;
    VideoSize size;
};

class VideoSizeText : public testing::TestWithParam<SizeCase> { };

TEST_P(VideoSizeText, TakesTheFirstFrameSizeInAVideoLine)
{
    EXPECT_EQ(video_size_from_diagnostics(GetParam().text), GetParam().size);
}

INSTANTIATE_TEST_SUITE_P(Lines, VideoSizeText,
    testing::Values(
        SizeCase { "codec tag before the size",
            "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, progressive), 2560x1440 [SAR 1:1 DAR 16:9], 30 fps\n",
            { 2560, 1440 } },
        SizeCase { "too small and too large", "Stream: Video: rawvideo, 8x8, 30000x20\n", { 1920, 1080 } },
        SizeCase { "a later line qualifies", "Video: a, 8x8\nVideo: b, 640x480\n", { 640, 480 } },
        SizeCase { "size outside a video line", "Stream: Audio: 320x240\n", { 1920, 1080 } },
        SizeCase { "nothing", "", { 1920, 1080 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct FactsCase {
    char const* what;
    std::string text;
    MediaFacts facts;
};

class MediaFactsText : public testing::TestWithParam<FactsCase> { };

TEST_P(MediaFactsText, NeedAVideoStreamAndALength)
{
    EXPECT_EQ(media_facts_from_diagnostics(GetParam().text), GetParam().facts);
    EXPECT_EQ(media_facts_from_diagnostics(GetParam().text).playable(), GetParam().facts.playable());
}

INSTANTIATE_TEST_SUITE_P(Lines, MediaFactsText,
    testing::Values(
        FactsCase { "a recording",
            "  Duration: 00:00:04.74, start: 0.000000, bitrate: 70 kb/s\n"
            "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p, 1920x1080, 30 fps\n"
            "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo\n",
            { true, 4.74 } },
        FactsCase { "sound only", "  Duration: 00:00:02.00\n  Stream #0:0: Audio: aac, 48000 Hz\n", { false, 2.0 } },
        FactsCase { "no length", "  Duration: N/A, bitrate: N/A\n  Stream #0:0[0x1](und): Video: h264, none, 1920x1080\n",
            { true, 0 } },
        FactsCase { "unreadable", "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x1] moov atom not found\nx.mp4: Invalid data found\n", { false, 0 } },
        FactsCase { "the word outside a stream line", "Metadata: Video: my title\n  Duration: 00:00:01.00\n", { false, 1.0 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct InputCase {
    char const* what;
    std::string text;
    InputFacts facts;
};

class InputFactsText : public testing::TestWithParam<InputCase> { };

TEST_P(InputFactsText, SizeLengthAndSoundFromOneText)
{
    EXPECT_EQ(input_facts_from_diagnostics(GetParam().text), GetParam().facts);
}

INSTANTIATE_TEST_SUITE_P(Lines, InputFactsText,
    testing::Values(
        InputCase { "a recording with sound",
            "  Duration: 00:00:30.10, start: 0.000000, bitrate: 7000 kb/s\n"
            "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, progressive), 1920x1080, 30 fps\n"
            "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, fltp, 160 kb/s\n",
            { VideoSize { 1920, 1080 }, 30.1, true } },
        InputCase { "silent", "  Duration: 00:00:02.50\n  Stream #0:0: Video: h264, yuv420p, 320x240\n", { VideoSize { 320, 240 }, 2.5, false } },
        InputCase { "the word outside a stream line", "Metadata: Audio: my title\n  Stream #0:0: Video: h264, 640x480\n",
            { VideoSize { 640, 480 }, 0, false } },
        InputCase { "no size", "  Duration: 00:00:01.00\n  Stream #0:0: Audio: aac, 48000 Hz\n", { std::nullopt, 1.0, true } },
        InputCase { "unreadable", "x.mp4: Invalid data found when processing input\n", {} }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(Probes, ReadAGeneratedFile)
{
    test::TempDir folder;
    auto const file = folder.path() / "it's a 녹화.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2.5", "-c:v", "libx264", "-pix_fmt", "yuv420p", file.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());

    EXPECT_NEAR(probe_duration(file), 2.5, 0.05);
    EXPECT_EQ(probe_video_size(file), (VideoSize { 320, 240 }));
    auto const facts = probe_media_facts(file);
    EXPECT_TRUE(facts.has_video);
    EXPECT_NEAR(facts.duration_seconds, 2.5, 0.05);
    auto const input = probe_input_facts(file);
    EXPECT_EQ(input.video_size, (VideoSize { 320, 240 }));
    EXPECT_NEAR(input.duration_seconds, 2.5, 0.05);
    EXPECT_FALSE(input.has_audio);
}

TEST(Probes, AFileCutShortOfItsIndexIsNotPlayable)
{
    test::TempDir folder;
    auto const whole = folder.path() / "whole.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", whole.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());
    auto const cut = folder.path() / "cut.mp4";
    auto const bytes = test::read_bytes(whole);
    ASSERT_TRUE(platform::write_file(cut, std::string_view(bytes).substr(0, bytes.size() / 2)).is_ok());

    EXPECT_FALSE(probe_media_facts(cut).playable());
    EXPECT_FALSE(probe_media_facts(folder.path() / "absent.mp4").playable());
}

// The exit cuts the start's pass short: a probe it cuts knows nothing, and says so; the frame
// size, whose fallback would pass for a reading, is still read.
TEST(Probes, KnowNothingOnceTheirThreadsDeadlineHasPassed)
{
    test::TempDir folder;
    auto const file = folder.path() / "clip.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", file.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());
    ChildRunDeadline const passed(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));

    EXPECT_EQ(probe_container_duration(file), std::nullopt);
    EXPECT_FALSE(probe_media_facts(file).playable());
    EXPECT_EQ(probe_duration(file), 0);
    EXPECT_EQ(probe_video_size(file), (VideoSize { 320, 240 }));
}

TEST(Probes, FallBackForAFileThatIsNotThere)
{
    test::TempDir folder;
    EXPECT_EQ(probe_duration(folder.path() / "absent.mp4"), 0);
    EXPECT_EQ(probe_video_size(folder.path() / "absent.mp4"), (VideoSize { 1920, 1080 }));
    EXPECT_EQ(probe_input_facts(folder.path() / "absent.mp4"), InputFacts {});
    EXPECT_EQ(InputFacts {}.size_or_fallback(), (VideoSize { 1920, 1080 }));
}

} // namespace
} // namespace vimlo
