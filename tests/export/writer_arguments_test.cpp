/*
 * Pins the exact ffmpeg argument lists for trimmed copies, WebM exports and the two runs of a GIF
 * export, along with the small string helpers that feed them. Nothing here starts ffmpeg: the
 * lists are compared element by element, so an argument that moves, is added or goes missing fails
 * the test. The plain WebM list is spelled out in full and then serves as the reference from which
 * the expected threaded list is built. Whether trim and scale appear depends on the source kind as
 * well as on the options.
 */
#include "export/writer_arguments.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

// A trim of 0 means that end is not trimmed, so options_with(0, 0) expects neither -ss nor -t. The
// defaults show up in the expected lists: 15 as fps=15, quality 90 as -crf 18, and scale 1 as no
// scaling.
ExportOptions options_with(float trim_start, float trim_end, float scale = 1, std::uint32_t fps = 15, std::uint32_t quality = 90)
{
    ExportOptions options;
    options.format = "gif";
    options.fps = fps;
    options.scale = scale;
    options.quality = quality;
    options.trim_start = trim_start;
    options.trim_end = trim_end;
    return options;
}

TEST(CopyTrimmedArguments, SeekBeforeTheInputAndLengthAfterIt)
{
    EXPECT_EQ(copy_trimmed_arguments("in.mp4", options_with(2, 0), "out.mp4"),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "2.000", "-protocol_whitelist", "file", "-f", "mp4", "-i", "in.mp4", "-c", "copy", "-movflags", "+faststart", "out.mp4" }));
    // The trim end is a position on the recording's time line, but -t takes a length, so the
    // expected value is end minus start: 5 - 0 gives 5.000.
    EXPECT_EQ(copy_trimmed_arguments("in.mp4", options_with(0, 5), "out.mp4"),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "in.mp4", "-t", "5.000", "-c", "copy", "-movflags", "+faststart", "out.mp4" }));
    // 1.505 - 1.5 leaves 0.005 s, so -t is dropped while -ss stays, and the copy runs on to the
    // end of the input.
    EXPECT_EQ(copy_trimmed_arguments("in.mp4", options_with(1.5f, 1.505f), "out.mp4"),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "1.500", "-protocol_whitelist", "file", "-f", "mp4", "-i", "in.mp4", "-c", "copy", "-movflags", "+faststart", "out.mp4" }))
        << "a trim end within 0.01 s of the start is no trim end";
}

TEST(WebmArguments, PlainRecordingAtQuality90)
{
    EXPECT_EQ(webm_arguments("rec.mp4", options_with(0, 0), "out.webm", SourceKind::Recording),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "18", "-c:a", "libopus",
            "out.webm" }));
}

TEST(WebmArguments, RecordingGetsTrimAndScale)
{
    // With -ss ahead of -i the output's time starts at the seek point, so -t has to be 4 - 1.25 =
    // 2.750 and not 4. The filter halves before truncating and doubles after it, which keeps both
    // sides even: a width of 1366 becomes 683, then 341 pairs, then 682.
    EXPECT_EQ(webm_arguments("rec.mp4", options_with(1.25f, 4, 0.5f), "out.webm", SourceKind::Recording),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "1.250", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-t", "2.750", "-vf",
            "scale=trunc(iw*0.5/2)*2:trunc(ih*0.5/2)*2:flags=lanczos", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "18", "-c:a", "libopus", "out.webm" }));
}

TEST(WebmArguments, RenderedSourceNeverTrimsOrScales)
{
    // These are the options of the recording case above, yet -ss, -t and -vf are all absent: the
    // source kind alone switches them off.
    EXPECT_EQ(webm_arguments("x.processed.mp4", options_with(1.25f, 4, 0.5f), "out.webm", SourceKind::Rendered),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "x.processed.mp4", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "18", "-c:a",
            "libopus", "out.webm" }));
}

TEST(ThreadedWebmArguments, PlainRecordingRunsTheEncoderOnRows)
{
    EXPECT_EQ(threaded_webm_arguments("rec.mp4", options_with(0, 0), "out.webm", SourceKind::Recording),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "18", "-row-mt", "1", "-c:a",
            "libopus", "out.webm" }));
}

struct ThreadingCase {
    // Becomes the test's name suffix, so it must be unique in the list and hold only letters,
    // digits and underscores.
    char const* name;
    ExportOptions options;
    SourceKind kind;
    char const* source;
};

class ThreadedWebmAgainstTheReference : public testing::TestWithParam<ThreadingCase> { };

// The list in use may differ from the reference only by the threading options, so that the
// codec, its rate control, its speed and the sound stay exactly as the reference has them.
TEST_P(ThreadedWebmAgainstTheReference, DiffersByTheThreadingOptionsAlone)
{
    auto const& c = GetParam();
    auto const reference = webm_arguments(c.source, c.options, "out.webm", c.kind);
    auto const threaded = threaded_webm_arguments(c.source, c.options, "out.webm", c.kind);
    auto const threading = vp9_threading_arguments();

    // A wrong length stops the test here, before the lists are compared element by element.
    ASSERT_EQ(threaded.size(), reference.size() + threading.size());
    // The sound's codec and the output close every list: the threading goes just before them.
    Arguments expected = reference;
    // The last three elements are -c:a, libopus and the output. Counting back from the end,
    // instead of searching for -c:a, stays right when the source itself is called -c:a, as in the
    // last case.
    expected.insert(expected.end() - 3, threading.begin(), threading.end());
    EXPECT_EQ(threaded, expected);
}

INSTANTIATE_TEST_SUITE_P(Sources, ThreadedWebmAgainstTheReference,
    testing::Values(ThreadingCase { "plain_recording", options_with(0, 0), SourceKind::Recording, "rec.mp4" },
        ThreadingCase { "trimmed_scaled_low_quality", options_with(1.25f, 4, 0.5f, 15, 10), SourceKind::Recording, "rec.mp4" },
        ThreadingCase { "rendered", options_with(1.25f, 4, 0.5f), SourceKind::Rendered, "x.processed.mp4" },
        ThreadingCase { "source_named_like_an_option", options_with(0, 0), SourceKind::Recording, "-c:a" }),
    [](auto const& info) { return std::string(info.param.name); });

struct CrfCase {
    std::uint32_t quality;
    std::uint32_t crf;
};

class WebmCrf : public testing::TestWithParam<CrfCase> { };

TEST_P(WebmCrf, FollowsTheQualityWithinItsRange) { EXPECT_EQ(webm_crf(GetParam().quality), GetParam().crf); }

// The pairs fit 40 minus a quarter of the quality, with halves rounded up: 30 gives 32.5 and so
// 33, 90 gives 17.5 and so 18. Above 100 the result stays at 15, and the largest 32-bit value must
// end there too instead of wrapping around in the arithmetic.
INSTANTIATE_TEST_SUITE_P(Qualities, WebmCrf,
    testing::Values(CrfCase { 90, 18 }, CrfCase { 0, 40 }, CrfCase { 100, 15 }, CrfCase { 200, 15 }, CrfCase { 30, 33 },
        CrfCase { 4'294'967'295u, 15 }),
    [](auto const& info) { return "quality_" + std::to_string(info.param.quality); });

TEST(GifArguments, RecordingTrimmedInBothRuns)
{
    auto const options = options_with(1.25f, 4);
    // The palette run needs the same trim as the frames run, or its colours would be gathered from
    // frames that the GIF does not show.
    EXPECT_EQ(gif_palette_arguments("rec.mp4", options, "clip-export.palette.png", SourceKind::Recording),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "1.250", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-t", "2.750", "-vf",
            "fps=15,scale=iw:-1,palettegen=stats_mode=diff", "-update", "1", "clip-export.palette.png" }));
    // Here -t follows the second -i. Placed before it, -t would limit the palette input and not
    // the output. In the graph [x] is the scaled video and [1:v] the palette image, and
    // -pattern_type none keeps a % in the palette's path from being read as a frame number
    // pattern.
    EXPECT_EQ(gif_frames_arguments("rec.mp4", options, "clip-export.palette.png", "clip-export.gif", SourceKind::Recording),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "1.250", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-f", "image2", "-pattern_type", "none", "-i",
            "clip-export.palette.png", "-t", "2.750", "-lavfi", "fps=15,scale=iw:-1[x];[x][1:v]paletteuse=dither=sierra2_4a:diff_mode=rectangle",
            "clip-export.gif" }));
}

TEST(GifArguments, ScaleStepOnlyForARawSource)
{
    EXPECT_EQ(gif_scale_step(options_with(0, 0, 0.5f), SourceKind::Recording), "scale=iw*0.5:-1:flags=lanczos");
    // The factor is written with just enough digits to give back the same float, so two thirds
    // becomes 0.6666667.
    EXPECT_EQ(gif_scale_step(options_with(0, 0, 2.0f / 3.0f), SourceKind::Recording), "scale=iw*0.6666667:-1:flags=lanczos");
    // A factor this close to one counts as one. Unlike scale_filter, which then returns nothing,
    // the GIF step remains as scale=iw:-1, because the filter chain has a fixed place for it.
    EXPECT_EQ(gif_scale_step(options_with(0, 0, 1.005f), SourceKind::Recording), "scale=iw:-1");
    EXPECT_EQ(gif_scale_step(options_with(0, 0, 0.5f), SourceKind::Rendered), "scale=iw:-1");
    EXPECT_EQ(gif_frames_arguments("x.processed.mp4", options_with(1, 3, 0.5f), "p.png", "o.gif", SourceKind::Rendered),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "x.processed.mp4", "-f", "image2", "-pattern_type", "none", "-i", "p.png",
            "-lavfi", "fps=15,scale=iw:-1[x];[x][1:v]paletteuse=dither=sierra2_4a:diff_mode=rectangle", "o.gif" }));
}

TEST(ScaleFilter, NoneNearOneElseEvenLanczos)
{
    EXPECT_EQ(scale_filter(1.0f), std::nullopt);
    // No value, as opposed to an empty string, tells the caller that there is no filter to add.
    EXPECT_EQ(scale_filter(1.009f), std::nullopt);
    EXPECT_EQ(scale_filter(0.5f), "scale=trunc(iw*0.5/2)*2:trunc(ih*0.5/2)*2:flags=lanczos");
    EXPECT_EQ(scale_filter(2.0f), "scale=trunc(iw*2/2)*2:trunc(ih*2/2)*2:flags=lanczos");
}

TEST(ReplaceChar, ReplacesEveryOccurrence)
{
    EXPECT_EQ(replace_char("a:b:c", ':', ""), "abc");
    // The replacement is the four characters '\'' which close the quoted text, add an escaped
    // apostrophe and open the quotes again.
    EXPECT_EQ(replace_char("it's", '\'', "'\\''"), "it'\\''s");
}

} // namespace
} // namespace vimlo
