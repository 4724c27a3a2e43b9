/*
 * Pins the ffmpeg arguments and filter graphs of a studio render as text, without running ffmpeg.
 * Most tests start from base_options and base_facts, switch on an effect, call a builder, take the
 * graph out of the arguments and cut it at the semicolons, so that a stage is found by its index.
 * Stages are chained by the pad names in brackets, so a stage added or dropped moves the indices
 * after it and can change the names its neighbours use. Two builders are covered:
 * per_frame_studio_arguments, and studio_arguments, which draws still layers once and repeats
 * them. Helpers for clicks, sizes and escaping are tested directly.
 */
#include "export/studio_graph.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace vimlo {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

json sample(double t, double x, double y) { return { { "t", t }, { "x", x }, { "y", y } }; }

ExportOptions base_options()
{
    ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    options.scale = 1;
    options.quality = 90;
    return options;
}

// The recording's size and range are left at their defaults. The expected graphs show 1920 by 1080
// for the size, and sources without a length while the range is unknown.
StudioFacts base_facts()
{
    StudioFacts facts;
    facts.encoder = "libx264";
    facts.encoder_quality = { "-preset", "veryfast", "-crf", "21" };
    return facts;
}

// Answers an empty string when the option is missing or is the last argument, so a missing graph
// fails a comparison instead of reading past the end.
std::string value_after(Arguments const& arguments, std::string const& option)
{
    auto const at = std::find(arguments.begin(), arguments.end(), option);
    return at == arguments.end() || at + 1 == arguments.end() ? std::string() : *(at + 1);
}

// Most tests below pin the stages' texts in the graph that draws every frame anew; the render's
// own graph shares every stage but the frame rate, the frame style and the bubble, which the
// tests at the end pin.
std::string graph_of(ExportOptions const& options, StudioFacts const& facts, StudioBuilder builder = per_frame_studio_arguments)
{
    return value_after(builder("rec.mp4", options, "out.processed.mp4", facts), "-filter_complex");
}

// Cuts at each semicolon without regard to quotes, so a text holding one would be split too. The
// result has one entry more than the graph has semicolons: a graph of one stage gives one entry,
// and an empty graph gives one empty string.
std::vector<std::string> split_graph(std::string const& graph)
{
    std::vector<std::string> filters;
    std::size_t start = 0;
    for (auto at = graph.find(';'); at != std::string::npos; at = graph.find(';', start)) {
        filters.push_back(graph.substr(start, at - start));
        start = at + 1;
    }
    filters.push_back(graph.substr(start));
    return filters;
}

std::vector<std::string> filters_of(ExportOptions const& options, StudioFacts const& facts, StudioBuilder builder = per_frame_studio_arguments)
{
    return split_graph(graph_of(options, facts, builder));
}

TEST(StudioArguments, PlainRenderSetsOnlyTheFrameRate)
{
    // The order matters: the protocol and format options stand before -i and so apply to the
    // recording. The question mark in 0:a? makes the sound optional, so a recording without any
    // still renders.
    EXPECT_EQ(per_frame_studio_arguments("rec.mp4", base_options(), "out.processed.mp4", base_facts()),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-filter_complex", "[0:v]fps=30[vfps]", "-map", "[vfps]", "-map",
            "0:a?", "-c:v", "libx264", "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k", "-movflags",
            "+faststart", "out.processed.mp4" }));
}

TEST(StudioArguments, TrimBoundsTheRecordingAndTheWebcamStartsWithIt)
{
    auto options = base_options();
    options.trim_start = 1.5f;
    options.trim_end = 4;
    options.webcam = true;
    auto facts = base_facts();
    facts.webcam = "rec.mp4.webcam.mp4";
    facts.range_seconds = 2.5;
    auto const arguments = per_frame_studio_arguments("rec.mp4", options, "o.mp4", facts);
    // Seconds 1.5 to 4 make a length of 2.5. Both inputs get the same -ss and -t before their own
    // -i, which keeps the webcam in step with the recording. The 24 arguments are 4 general ones
    // and 10 for each input.
    EXPECT_EQ(Arguments(arguments.begin(), arguments.begin() + 24),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-ss", "1.500", "-t", "2.500", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-ss", "1.500", "-t", "2.500",
            "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4.webcam.mp4" }));
}

TEST(ClickRings, SixtyAtMostThroughOneSplit)
{
    auto options = base_options();
    options.show_clicks = true;
    auto facts = base_facts();
    facts.ring_image = "o.ring.png";
    json clicks = json::array();
    for (int i = 0; i < 75; ++i)
        clicks.push_back(sample(i * 0.05, 100, 100));
    facts.side_file = { { "clicks", clicks } };
    auto const filters = filters_of(options, facts);
    // Of 75 clicks 60 are drawn: one split, 60 overlays and the frame rate make 62 stages. The
    // split is needed because a filter's output pad can be read only once, so each overlay takes a
    // copy of the ring of its own.
    ASSERT_EQ(filters.size(), 62u);
    EXPECT_THAT(filters[0], testing::StartsWith("[1:v]split=60[r0][r1]"));
    EXPECT_THAT(filters[0], testing::EndsWith("[r59]"));
    EXPECT_THAT(filters[60], testing::StartsWith("[c58][r59]overlay="));
    EXPECT_THAT(filters[60], testing::EndsWith("[clk]"));
    EXPECT_EQ(filters[61], "[clk]fps=30[vfps]");
}

TEST(ClickRings, OneClickCentredOnItsPosition)
{
    auto options = base_options();
    options.show_clicks = true;
    auto facts = base_facts();
    facts.ring_image = "o.ring.png";
    facts.side_file = { { "clicks", json::array({ sample(2.5, 10, 5) }) } };
    auto const filters = filters_of(options, facts);
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0], "[1:v]split=1[r0]");
    // The overlay places the image's top-left corner, so the ring is moved back by 120 on both
    // axes: 10 - 120 = -110 and 5 - 120 = -115. It shows for 0.45 seconds from the click.
    EXPECT_EQ(filters[1], "[0:v][r0]overlay=x=-110:y=-115:enable='between(t,2.500,2.950)'[clk]");
    auto const arguments = per_frame_studio_arguments("rec.mp4", options, "o.mp4", facts);
    // The ring follows the recording, read as the file it names whatever characters its path holds.
    auto const recording = std::find(arguments.begin(), arguments.end(), "rec.mp4");
    // Keeps the range below inside the list. If the recording is not found the distance is 0, and
    // the test ends here.
    ASSERT_GE(std::distance(recording, arguments.end()), 7);
    EXPECT_EQ(Arguments(recording + 1, recording + 7), (Arguments { "-f", "image2", "-pattern_type", "none", "-i", "o.ring.png" }));
}

TEST(ClickRings, TakesTheTrimWindowWithItsSlack)
{
    json const side = { { "clicks", json::array({ sample(9.94, 1, 1), sample(9.96, 2, 2), sample(12, 3, 3), sample(20.5, 4, 4), "junk",
                                        { { "t", 11 }, { "x", 1 } } }) } };
    // Times are answered relative to the start of the window. 9.94 is 0.06 too early and is
    // dropped, while 9.96 is within the slack and becomes -0.04. 12 is kept and 20.5 is past the
    // end. The text and the click without a y are skipped.
    auto const bounded = take_clicks(side, 10, 20);
    ASSERT_EQ(bounded.size(), 2u);
    EXPECT_NEAR(bounded[0].t, -0.04f, 1e-5);
    EXPECT_EQ(bounded[1].x, 3);
    // An end of 0 means no end, so the click at 20.5 counts as well.
    EXPECT_EQ(take_clicks(side, 10, 0).size(), 3u);
    EXPECT_TRUE(take_clicks(json(), 0, 0).empty());
    EXPECT_TRUE(take_clicks(json { { "clicks", 5 } }, 0, 0).empty());
}

TEST(ClickRings, AbsurdPositionsSaturate)
{
    // Positions beyond the range of an int stop at its limits instead of overflowing in the
    // conversion, and fractions are cut towards zero, so -3.9 becomes -3. The lowest int is
    // written as a difference because 2147483648 does not fit in an int.
    auto const clicks = take_clicks(json { { "clicks", json::array({ sample(1, 1e30, -1e30), sample(1, 3.9, -3.9) }) } }, 0, 0);
    ASSERT_EQ(clicks.size(), 2u);
    EXPECT_EQ(clicks[0].x, 2147483647);
    EXPECT_EQ(clicks[0].y, -2147483647 - 1);
    EXPECT_EQ(clicks[1].x, 3);
    EXPECT_EQ(clicks[1].y, -3);
}

TEST(DrawnCursor, OnlyWhenTheSideFileSaysNoCursor)
{
    auto facts = base_facts();
    facts.cursor_image = "o.cursor.png";
    json const points = json::array({ sample(0, 100, 100), sample(1, 200, 200), sample(2, 300, 300) });
    // Only a JSON true draws the cursor. A missing field, false and the text "true" all count as a
    // recording that already holds its cursor, where drawing would show a second one.
    facts.side_file = { { "points", points } };
    EXPECT_THAT(graph_of(base_options(), facts), Not(HasSubstr("[cur]")));
    facts.side_file = { { "points", points }, { "nocursor", false } };
    EXPECT_THAT(graph_of(base_options(), facts), Not(HasSubstr("[cur]")));
    facts.side_file = { { "points", points }, { "nocursor", "true" } };
    EXPECT_THAT(graph_of(base_options(), facts), Not(HasSubstr("[cur]")));
    facts.side_file = { { "points", points }, { "nocursor", true } };
    auto const filters = filters_of(base_options(), facts);
    ASSERT_EQ(filters.size(), 3u);
    EXPECT_EQ(filters[0], "[1:v]scale=42:42:flags=bilinear[cur]");
    EXPECT_THAT(filters[1], testing::StartsWith("[0:v][cur]overlay=x='if(lt(t,"));
    EXPECT_THAT(filters[1], testing::EndsWith("'[curout]"));
}

// One point makes no cursor stage, yet the image stays among the inputs and takes an input number.
// Numbers for later inputs therefore have to follow the argument list and not the stages of the
// graph.
TEST(DrawnCursor, OnePointAddsTheImageButNoPad)
{
    auto facts = base_facts();
    facts.cursor_image = "o.cursor.png";
    facts.side_file = { { "points", json::array({ sample(1, 5, 5) }) }, { "nocursor", true } };
    auto const arguments = per_frame_studio_arguments("rec.mp4", base_options(), "o.mp4", facts);
    EXPECT_NE(std::find(arguments.begin(), arguments.end(), "o.cursor.png"), arguments.end());
    EXPECT_EQ(value_after(arguments, "-filter_complex"), "[0:v]fps=30[vfps]");
}

// The size is not simply in proportion to the height. At 42 for 1080, a height of 720 would give
// 28 and 2160 would give 84, but the answers are 30 and 72, and 240 gives 30 as well.
TEST(DrawnCursor, SizeFollowsTheHeight)
{
    EXPECT_EQ(cursor_size(1080), 42u);
    EXPECT_EQ(cursor_size(720), 30u);
    EXPECT_EQ(cursor_size(2160), 72u);
    EXPECT_EQ(cursor_size(240), 30u);
    EXPECT_NEAR(cursor_tip_offset(42), 3.7f, 0.01f);
}

TEST(AutoZoom, WindowOfFourFifthsFollowsTheCursor)
{
    auto options = base_options();
    options.auto_zoom = true;
    auto facts = base_facts();
    facts.side_file = { { "points", json::array({ sample(0.1, 960, 540), sample(0.3, 960, 540) }) } };
    auto const filters = filters_of(options, facts);
    ASSERT_EQ(filters.size(), 2u);
    // The window is 0.8 of each side, 1536 by 864. Centred on x = 960 its left edge is 960 - 768 =
    // 192. Scaling back to 1920 by 1080 keeps the frame size that the later stages count on.
    EXPECT_THAT(filters[0], testing::StartsWith("[0:v]crop=1536:864:'if(lt(t,0.000),192,"));
    EXPECT_THAT(filters[0], testing::EndsWith("',scale=1920:1080:flags=bicubic[zm]"));
    EXPECT_EQ(filters[1], "[zm]fps=30[vfps]");
    facts.side_file = json();
    EXPECT_EQ(graph_of(options, facts), "[0:v]fps=30[vfps]") << "no path, no zoom";
}

// Padding is a percentage of the frame taken off on each side: 10 leaves 1536 of 1920. The radius
// is given in pixels of the whole frame and is scaled down with the video.
ExportOptions styled(std::string kind, std::string value, std::uint32_t padding, std::uint32_t radius, bool shadow)
{
    auto options = base_options();
    options.style = ExportStyle { { std::move(kind), std::move(value) }, padding, radius, shadow };
    return options;
}

struct CanvasCase {
    char const* name;
    char const* kind;
    char const* value;
    char const* canvas;
};

class FrameCanvas : public testing::TestWithParam<CanvasCase> { };

TEST_P(FrameCanvas, PaintsTheBackdrop)
{
    auto const& c = GetParam();
    auto const filters = filters_of(styled(c.kind, c.value, 10, 0, false), base_facts());
    // The four stages are the frame rate, the canvas, the scaled video and the overlay that joins
    // them. With no shadow and no corners the canvas is the second.
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[1], c.canvas);
}

// Spaces around a solid colour and its leading hashes are dropped, and six hex digits must remain.
// Five digits or a colour's name fall back to the dark default, which is also the backdrop for
// padding with no background chosen.
INSTANTIATE_TEST_SUITE_P(Kinds, FrameCanvas,
    testing::Values(CanvasCase { "solid", "solid", "  #1E90ff ", "color=c=0x1E90ff:s=1920x1080:r=30,format=rgb24[bg]" },
        CanvasCase { "solid_two_hashes", "solid", "##abcdef", "color=c=0xabcdef:s=1920x1080:r=30,format=rgb24[bg]" },
        CanvasCase { "solid_five_digits", "solid", "#12345", "color=c=0x0b0d14:s=1920x1080:r=30,format=rgb24[bg]" },
        CanvasCase { "solid_name", "solid", "red", "color=c=0x0b0d14:s=1920x1080:r=30,format=rgb24[bg]" },
        CanvasCase { "gradient_aurora", "gradient", "aurora",
            "gradients=s=1920x1080:r=30:c0=0x6366f1:c1=0x22d3ee:x0=0:y0=0:x1=1920:y1=1080,format=rgb24[bg]" },
        CanvasCase { "gradient_sunset", "gradient", "sunset",
            "gradients=s=1920x1080:r=30:c0=0xf97316:c1=0xdb2777:x0=0:y0=0:x1=1920:y1=1080,format=rgb24[bg]" },
        CanvasCase { "padding_alone", "none", "", "color=c=0x0b0d14:s=1920x1080:r=30,format=rgb24[bg]" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(FrameStyle, CornersAndShadowAloneChangeNothing)
{
    // Corners and shadow need a frame around the video. With no padding and no background there is
    // none, so the graph stays as plain as without a style.
    EXPECT_EQ(graph_of(styled("none", "", 0, 24, true), base_facts()), "[0:v]fps=30[vfps]");
}

TEST(FrameStyle, ShadowRadiusAndCentring)
{
    auto facts = base_facts();
    facts.range_seconds = 5;
    auto const filters = filters_of(styled("solid", "112233", 10, 24, true), facts);
    ASSERT_EQ(filters.size(), 8u);
    // The canvas lasts the range of 5 seconds and one more, so it does not run out before the
    // video, and shortest=1 in the last overlay ends the output with the video.
    EXPECT_EQ(filters[1], "color=c=0x112233:s=1920x1080:r=30:d=6.000,format=rgb24[bg]");
    EXPECT_EQ(filters[2], "color=c=white:s=1536x864:d=6.000,format=rgba[box]");
    // A margin of 60 on each side makes 1536 by 864 into 1656 by 984. The blur has radius 28 and
    // runs twice, so it spreads 56 pixels and fits inside the margin without being cut off.
    EXPECT_EQ(filters[3], "[box]pad=w=1656:h=984:x=60:y=60:color=0x00000000[boxp]");
    EXPECT_EQ(filters[4], "[boxp]boxblur=28:2,colorchannelmixer=rr=0:gg=0:bb=0[shadow]");
    EXPECT_EQ(filters[5], "[bg][shadow]overlay=x=(W-1656)/2:y=(H-984)/2+22[bgsh]");
    // The radius of 24 shrinks with the video, 24 * 0.8 = 19.2, cut to 19. A pixel is kept when it
    // lies within 19 of the nearest point of the inner rectangle: the corner pixel is about 26.9
    // away and turns clear, while one in the middle of an edge is 19 away and stays.
    EXPECT_EQ(filters[6],
        "[vfps]scale=1536:864:flags=lanczos,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
        "a='if(lte(hypot(X-clip(X,19,W-1-19),Y-clip(Y,19,H-1-19)),19),255,0)'[vid]");
    EXPECT_EQ(filters[7], "[bgsh][vid]overlay=x=(W-1536)/2:y=(H-864)/2:shortest=1[out]");
}

// A padding of 100 would leave nothing of the video. It is held at 45, which leaves a tenth of
// each side: 192 by 108.
TEST(FrameStyle, PaddingStopsAtFortyFivePercent)
{
    auto const filters = filters_of(styled("gradient", "mono", 100, 0, false), base_facts());
    ASSERT_EQ(filters.size(), 4u);
    EXPECT_EQ(filters[2], "[vfps]scale=192:108:flags=lanczos[vid]");
    EXPECT_EQ(filters[3], "[bg][vid]overlay=x=(W-192)/2:y=(H-108)/2:shortest=1[out]");
}

TEST(FrameStyle, RadiusAtMostHalfTheInnerSize)
{
    auto const filters = filters_of(styled("solid", "000000", 45, 1000, false), base_facts());
    // At 45 percent padding the video is 192 by 108, so a radius of 1000 comes down to half the
    // shorter side, 54. A larger one would push the limits of clip past each other.
    EXPECT_THAT(filters[2], HasSubstr("clip(X,54,W-1-54)"));
}

TEST(WebcamBubble, CircleInTheBottomRightCorner)
{
    auto options = base_options();
    options.webcam = true;
    auto facts = base_facts();
    facts.webcam = "rec.mp4.webcam.mp4";
    auto const filters = filters_of(options, facts);
    ASSERT_EQ(filters.size(), 3u);
    // The bubble is a fifth of the width, 1920 / 5 = 384. The camera picture is enlarged until it
    // covers the square and then cropped, so a wide picture is not squeezed. The circle has its
    // centre and radius at 192.
    EXPECT_EQ(filters[1],
        "[1:v]scale=384:384:force_original_aspect_ratio=increase,crop=384:384,format=rgba,geq=r='r(X,Y)':g='g(X,Y)':b='b(X,Y)':"
        "a='if(lte(hypot(X-192,Y-192),192),255,0)'[cam]");
    EXPECT_EQ(filters[2], "[vfps][cam]overlay=W-w-64:H-h-64[camout]");
    // A fifth of 320 would be 64, but the bubble does not get that small and stays at 160. The
    // margin is a sixth of the bubble, cut to a whole number: 384 gives 64 and 160 gives 26.
    facts.width = 320;
    EXPECT_THAT(filters_of(options, facts)[1], testing::StartsWith("[1:v]scale=160:160:"));
    EXPECT_EQ(filters_of(options, facts)[2], "[vfps][cam]overlay=W-w-26:H-h-26[camout]");
}

TEST(KeyCaptions, EscapedOnTheStyledFrameAtMostEighty)
{
    auto options = styled("solid", "000000", 10, 0, false);
    options.show_keys = true;
    auto facts = base_facts();
    // The quote, backslash and colon have a meaning in a filter's text and are left out of the
    // caption. The key without a label and the one whose label is a number are skipped, and they
    // do not count towards the 80.
    json keys = json::array({ { { "t", 1.0 }, { "label", "Ctrl+'\\:C" } }, { { "t", 2 } }, { { "t", 3 }, { "label", 5 } } });
    for (int i = 0; i < 100; ++i)
        keys.push_back({ { "t", 2 + i * 0.1 }, { "label", "F5" } });
    facts.side_file = { { "keys", keys } };
    auto const filters = filters_of(options, facts);
    ASSERT_EQ(filters.size(), 4u + 80u);
    // The caption reads [out], the finished frame with its backdrop, so it is not scaled down with
    // the video. It stays for 1.3 seconds.
    EXPECT_EQ(filters[4],
        "[out]drawtext=fontfile='/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf':text='Ctrl+C':fontsize=h/22:fontcolor=white:box=1:"
        "boxcolor=black@0.7:boxborderw=14:x=(w-text_w)/2:y=h-h/10:enable='between(t,1.000,2.300)'[k0]");
    EXPECT_THAT(filters.back(), testing::StartsWith("[k78]drawtext="));
    EXPECT_THAT(filters.back(), testing::EndsWith("[keyed]"));
    // A colon separates options in a filter, so the one after a drive letter must be escaped or
    // the path would end there.
    EXPECT_EQ(escape_filter_path("C:/Windows/Fonts/arial.ttf"), "C\\:/Windows/Fonts/arial.ttf");
}

struct SpeedCase {
    char const* name;
    float speed;
    bool audio;
    char const* last_filter;
    char const* audio_map;
};

class Speed : public testing::TestWithParam<SpeedCase> { };

TEST_P(Speed, ClampsAndFollowsWithTheSound)
{
    auto const& c = GetParam();
    auto options = base_options();
    options.speed = c.speed;
    auto facts = base_facts();
    facts.recording_has_audio = c.audio;
    auto const arguments = per_frame_studio_arguments("rec.mp4", options, "o.mp4", facts);
    auto const graph = value_after(arguments, "-filter_complex");
    EXPECT_THAT(graph, testing::EndsWith(c.last_filter));
    auto const maps = std::find(arguments.begin(), arguments.end(), "-map");
    // The first -map names the picture. The search starts just after it, so it finds the second
    // one, which names the sound.
    EXPECT_EQ(value_after(Arguments(maps + 1, arguments.end()), "-map"), c.audio_map);
}

// The factor is held between 0.5 and 2, and one within a hair of 1 adds no stage. Dividing
// timestamps by 2 packs 30 frames a second into 60, so fps follows to restore the rate. The sound
// gets its own stage only when the recording has some; otherwise the optional map stays.
INSTANTIATE_TEST_SUITE_P(Factors, Speed,
    testing::Values(SpeedCase { "three_is_two", 3, true, "[vfps]setpts=PTS/2.0000,fps=30[vspd];[0:a]atempo=2.0000[aout]", "[aout]" },
        SpeedCase { "half_without_sound", 0.5f, false, "[vfps]setpts=PTS/0.5000,fps=30[vspd]", "0:a?" },
        SpeedCase { "zero_is_half", 0, true, "[vfps]setpts=PTS/0.5000,fps=30[vspd];[0:a]atempo=0.5000[aout]", "[aout]" },
        SpeedCase { "hundred_is_two", 100, false, "[vfps]setpts=PTS/2.0000,fps=30[vspd]", "0:a?" },
        SpeedCase { "near_one_is_none", 1.005f, true, "[0:v]fps=30[vfps]", "0:a?" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(OutputScale, AfterTheCaptionsAndBeforeTheSpeed)
{
    auto options = base_options();
    options.scale = 0.5f;
    options.speed = 2;
    // Halving before taking trunc and doubling after it keeps both sides even, as yuv420p needs.
    // The speed comes last, so its frame rate is the one that is encoded.
    EXPECT_EQ(graph_of(options, base_facts()),
        "[0:v]fps=30[vfps];[vfps]scale=trunc(iw*0.5/2)*2:trunc(ih*0.5/2)*2:flags=lanczos[vsc];[vsc]setpts=PTS/2.0000,fps=30[vspd]");
}

struct OutputSizeCase {
    char const* name;
    float scale;
    VideoSize recording;
    std::optional<VideoSize> output;
};

class OutputSize : public testing::TestWithParam<OutputSizeCase> { };

// The size the export answers for a render without reading the file back: the scale filter's
// trunc(side * factor / 2) * 2 on the factor's text.
TEST_P(OutputSize, AsTheScaleFilterMakesIt)
{
    auto options = base_options();
    options.scale = GetParam().scale;
    EXPECT_EQ(studio_output_size(options, GetParam().recording), GetParam().output);
}

// Worked for a third: 320 * 0.33 / 2 is 52.8, cut to 52 and doubled to 104, and 240 gives 78 the
// same way. At 0.004 the width comes to 0, so there is no size to answer, as with zero, negative
// and NaN factors.
INSTANTIATE_TEST_SUITE_P(Factors, OutputSize,
    testing::Values(OutputSizeCase { "one", 1, { 1920, 1080 }, VideoSize { 1920, 1080 } },
        OutputSizeCase { "near_one_is_none", 1.005f, { 1366, 768 }, VideoSize { 1366, 768 } },
        OutputSizeCase { "half", 0.5f, { 1920, 1080 }, VideoSize { 960, 540 } },
        OutputSizeCase { "a_third_rounds_down_to_even", 0.33f, { 320, 240 }, VideoSize { 104, 78 } },
        OutputSizeCase { "odd_halves", 0.5f, { 1366, 766 }, VideoSize { 682, 382 } },
        OutputSizeCase { "double", 2, { 640, 360 }, VideoSize { 1280, 720 } },
        OutputSizeCase { "one_pixel_left_is_none", 0.004f, { 320, 240 }, std::nullopt },
        OutputSizeCase { "zero_is_none", 0, { 320, 240 }, std::nullopt },
        OutputSizeCase { "negative_is_none", -0.5f, { 320, 240 }, std::nullopt },
        OutputSizeCase { "not_a_number_is_none", std::numeric_limits<float>::quiet_NaN(), { 320, 240 }, std::nullopt }),
    [](auto const& info) { return std::string(info.param.name); });

// Rounds up to an even number, and never below 2, so that 0 does not give a filter an empty size.
TEST(EvenUp, OddGrowsSmallBecomesTwo)
{
    EXPECT_EQ(even_up(1535), 1536u);
    EXPECT_EQ(even_up(1536), 1536u);
    EXPECT_EQ(even_up(1), 2u);
    EXPECT_EQ(even_up(0), 2u);
}

// The render's own graph.

TEST(RenderGraph, ThreadedAndTheFirstFrameAtZero)
{
    auto facts = base_facts();
    facts.filter_threads = 8;
    // The thread count appears twice: once for the filter graph as a whole, and once in sws_flags
    // for the scalers that ffmpeg puts in by itself. start_time=0 makes the frames begin at 0 even
    // when the recording's first one comes later.
    EXPECT_EQ(studio_arguments("rec.mp4", base_options(), "out.processed.mp4", facts),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-filter_complex_threads", "8", "-protocol_whitelist", "file", "-f", "mp4", "-i", "rec.mp4", "-filter_complex",
            "sws_flags=bicubic:threads=8;[0:v]fps=30:start_time=0[vfps]", "-map", "[vfps]", "-map", "0:a?", "-c:v", "libx264", "-preset",
            "veryfast", "-crf", "21", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "160k", "-movflags", "+faststart", "out.processed.mp4" }));
    EXPECT_EQ(graph_of(base_options(), base_facts(), studio_arguments), "[0:v]fps=30:start_time=0[vfps]") << "no thread count, no threads";
}

TEST(RenderGraph, ScalersSpreadOverTheThreads)
{
    auto options = styled("none", "", 10, 0, false);
    options.auto_zoom = true;
    options.webcam = true;
    options.scale = 0.5f;
    auto facts = base_facts();
    facts.filter_threads = 4;
    facts.webcam = "rec.mp4.webcam.mp4";
    facts.side_file = { { "points", json::array({ sample(0.1, 960, 540), sample(0.3, 960, 540) }) } };
    auto const filters = filters_of(options, facts, studio_arguments);
    // The sws_flags entry takes index 0 and moves the stages on by one. Each scale written in the
    // graph also names the threads itself.
    ASSERT_EQ(filters.size(), 12u);
    EXPECT_EQ(filters[0], "sws_flags=bicubic:threads=4");
    EXPECT_THAT(filters[1], testing::EndsWith(",scale=1920:1080:flags=bicubic:threads=4[zm]"));
    EXPECT_EQ(filters[5], "[vfps]scale=1536:864:flags=lanczos:threads=4[vid]");
    EXPECT_EQ(filters[8],
        "[1:v]setpts='if(eq(N,0),min(PTS,0),PTS)',scale=384:384:force_original_aspect_ratio=increase:threads=4,crop=384:384,format=rgba[camera]");
    EXPECT_EQ(filters[11], "[camout]scale=trunc(iw*0.5/2)*2:trunc(ih*0.5/2)*2:flags=lanczos:threads=4[vsc]");
}

TEST(RenderGraph, SharesTheStagesOfThePerFrameGraph)
{
    auto options = base_options();
    options.show_clicks = true;
    options.show_keys = true;
    options.auto_zoom = true;
    options.scale = 0.5f;
    options.speed = 2;
    auto facts = base_facts();
    facts.ring_image = "o.ring.png";
    facts.cursor_image = "o.cursor.png";
    facts.recording_has_audio = true;
    json const points = json::array({ sample(0, 100, 100), sample(1, 200, 200), sample(2, 300, 300) });
    facts.side_file = { { "points", points }, { "nocursor", true }, { "clicks", json::array({ sample(0.5, 10, 10), sample(1.5, 20, 20) }) },
        { "keys", json::array({ { { "t", 1.0 }, { "label", "F5" } } }) } };
    auto expected = filters_of(options, facts);
    auto const rendered = filters_of(options, facts, studio_arguments);
    // With no frame style and no bubble the graphs differ only in the frame rate stage. That one
    // is replaced in the expected list, so the comparison of the whole lists catches a difference
    // in any other stage.
    auto const at = std::find(expected.begin(), expected.end(), "[zm]fps=30[vfps]");
    ASSERT_NE(at, expected.end());
    *at = "[zm]fps=30:start_time=0[vfps]";
    EXPECT_EQ(rendered, expected);
    EXPECT_EQ(studio_arguments("rec.mp4", options, "o.mp4", facts).size(), per_frame_studio_arguments("rec.mp4", options, "o.mp4", facts).size());
}

TEST(RenderGraph, CanvasShadowAndCornersDrawnOnce)
{
    auto facts = base_facts();
    facts.range_seconds = 5;
    auto const filters = filters_of(styled("solid", "112233", 10, 24, true), facts, studio_arguments);
    ASSERT_EQ(filters.size(), 11u);
    EXPECT_EQ(filters[0], "[0:v]fps=30:start_time=0[vfps]");
    // A length of 0.001 seconds at 30 frames a second gives a single frame. The backdrop, box and
    // blur are thus worked out once and not for each frame of the video.
    EXPECT_EQ(filters[1], "color=c=0x112233:s=1920x1080:r=30:d=0.001,format=rgb24[bg]");
    EXPECT_EQ(filters[2], "color=c=white:s=1536x864:d=0.001,format=rgba[box]");
    EXPECT_EQ(filters[3], "[box]pad=w=1656:h=984:x=60:y=60:color=0x00000000[boxp]");
    EXPECT_EQ(filters[4], "[boxp]boxblur=28:2,colorchannelmixer=rr=0:gg=0:bb=0[shadow]");
    EXPECT_EQ(filters[5], "[bg][shadow]overlay=x=(W-1656)/2:y=(H-984)/2+22[bgsh]");
    // Six seconds of frames at 30 a second: the first and 179 repeats.
    EXPECT_EQ(filters[6], "[bgsh]format=yuv420p,loop=loop=179:size=1[canvas]");
    // The mask is one grey frame with the same corner formula as in the other graph. The formula
    // runs pixel by pixel, so drawing it once spares that work on the later frames, and alphamerge
    // then uses the grey as the video's transparency.
    EXPECT_EQ(filters[7],
        "color=c=black:s=1536x864:d=0.001,format=gray,geq=lum='if(lte(hypot(X-clip(X,19,W-1-19),Y-clip(Y,19,H-1-19)),19),255,0)'[corners]");
    EXPECT_EQ(filters[8], "[vfps]scale=1536:864:flags=lanczos,format=rgba[inner]");
    EXPECT_EQ(filters[9], "[inner][corners]alphamerge[vid]");
    EXPECT_EQ(filters[10], "[canvas][vid]overlay=x=(W-1536)/2:y=(H-864)/2:shortest=1[out]");
}

TEST(RenderGraph, GradientIsOneStillDiagonal)
{
    auto const filters = filters_of(styled("gradient", "forest", 10, 0, false), base_facts(), studio_arguments);
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[1], "gradients=s=1920x1080:r=30:d=0.001:c0=0x10b981:c1=0x0ea5e9:x0=0:y0=0:x1=1919:y1=1079,format=rgb24[bg]");
    // Without a known range the still is repeated with no end, so only shortest=1 in the overlay
    // below stops the output.
    EXPECT_EQ(filters[2], "[bg]format=yuv420p,loop=loop=-1:size=1[canvas]") << "the range is unknown";
    EXPECT_EQ(filters[3], "[vfps]scale=1536:864:flags=lanczos[vid]") << "no corners, no mask";
    EXPECT_EQ(filters[4], "[canvas][vid]overlay=x=(W-1536)/2:y=(H-864)/2:shortest=1[out]");
}

TEST(RenderGraph, EmptyRangeStillEndsTheCanvas)
{
    auto facts = base_facts();
    facts.range_seconds = 0;
    // A range of 0 is not the same as an unknown one: it still gets the extra second, which makes
    // 30 frames, the first and 29 repeats.
    EXPECT_EQ(filters_of(styled("none", "", 10, 0, false), facts, studio_arguments)[2], "[bg]format=yuv420p,loop=loop=29:size=1[canvas]");
}

TEST(RenderGraph, BubbleCutByACircleDrawnOnce)
{
    auto options = base_options();
    options.webcam = true;
    auto facts = base_facts();
    facts.webcam = "rec.mp4.webcam.mp4";
    auto const filters = filters_of(options, facts, studio_arguments);
    ASSERT_EQ(filters.size(), 5u);
    EXPECT_EQ(filters[1], "color=c=black:s=384x384:d=0.001,format=gray,geq=lum='if(lte(hypot(X-192,Y-192),192),255,0)'[round]");
    // Only the webcam's first frame is moved, and only back: one stamped 0.4 seconds is set to 0,
    // so the bubble is there from the start, while one before 0 keeps its time. The later frames
    // keep theirs, in step with the recording.
    EXPECT_EQ(filters[2],
        "[1:v]setpts='if(eq(N,0),min(PTS,0),PTS)',scale=384:384:force_original_aspect_ratio=increase,crop=384:384,format=rgba[camera]")
        << "the webcam's first frame from 0 on";
    EXPECT_EQ(filters[3], "[camera][round]alphamerge[cam]");
    EXPECT_EQ(filters[4], "[vfps][cam]overlay=W-w-64:H-h-64[camout]");
}

} // namespace
} // namespace vimlo
