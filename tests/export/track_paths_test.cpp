/*
 * Checks how recorded cursor samples become piecewise expressions in t, the form ffmpeg evaluates
 * for a moving position. Samples are collected from JSON and shifted to the trim start, averaged
 * into time bins, and written as nested ifs; smoothing is checked on its own. The early tests pin
 * each step separately, and the later ones run the whole chain through cursor_path and zoom_path.
 * Many expectations are exact text, so a change in rounding, number format or bin width shows up
 * here.
 */
#include "export/track_paths.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimlo {
namespace {

using nlohmann::json;

// A braced list of pairs that each start with a string becomes a JSON object, which is why lists
// of points below go through json::array.
json point(double t, double x, double y) { return { { "t", t }, { "x", x }, { "y", y } }; }

json side_file_with_points(json points) { return { { "points", std::move(points) } }; }

// The search resumes one character after each match. For "if(", which cannot overlap itself, the
// result is the number of keyframes, since each one adds one if.
std::size_t count_of(std::string const& text, std::string const& part)
{
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The first value holds before the first time and the last value after the last; in between the
// value is linear. At t = 0.25 this gives 100 + 20 * 0.25 / 0.5 = 110.
TEST(PiecewiseExpr, ThreeKeyframesNestFromTheLastPairBack)
{
    EXPECT_EQ(piecewise_expr({ { 0, 100 }, { 0.5f, 120 }, { 1, 110 } }),
        "if(lt(t,0.000),100,if(lt(t,0.500),(100+(120-100)*(t-0.000)/0.500),"
        "if(lt(t,1.000),(120+(110-120)*(t-0.500)/0.500),110)))");
}

TEST(PiecewiseExpr, EqualValuesStillMakeASegment)
{
    EXPECT_EQ(piecewise_expr({ { 0, 5 }, { 1, 5 } }), "if(lt(t,0.000),5,if(lt(t,1.000),(5+(5-5)*(t-0.000)/1.000),5))");
}

// The divisor is held at 0.001 so that equal times never divide by zero. The segment itself is
// never chosen: at t = 2 both conditions are false and the value jumps straight to 3.
TEST(PiecewiseExpr, EqualTimesGiveTheSmallestStep)
{
    EXPECT_EQ(piecewise_expr({ { 2, 1 }, { 2, 3 } }), "if(lt(t,2.000),1,if(lt(t,2.000),(1+(3-1)*(t-2.000)/0.001),3))");
}

// -0.3 rounds to a zero that still prints its sign, so the difference reads -0--4, which is 0
// minus -4.
TEST(PiecewiseExpr, PositionsAreRoundedAndKeepTheirSign)
{
    EXPECT_EQ(piecewise_expr({ { 0.25f, -4.2f }, { 1, -0.3f } }),
        "if(lt(t,0.250),-4,if(lt(t,1.000),(-4+(-0--4)*(t-0.250)/0.750),-0))");
}

TEST(PiecewiseExpr, OneKeyframeHoldsItsValue) { EXPECT_EQ(piecewise_expr({ { 0.5f, 7.6f } }), "if(lt(t,0.500),8,8)"); }

// A bin carries the middle of its span as time and the mean of its samples as position: 0.025 for
// the span from 0 to 0.05, and (10 + 20 + 30) / 3 = 20.
TEST(BinPoints, CloseSamplesShareOneBinWithoutALeadingBin)
{
    auto const bins = bin_points({ { 0.00, 10, 20 }, { 0.02, 20, 40 }, { 0.04, 30, 60 } }, 0.05);
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_FLOAT_EQ(bins[0].t, 0.025f);
    EXPECT_FLOAT_EQ(bins[0].x, 20);
    EXPECT_FLOAT_EQ(bins[0].y, 40);
}

TEST(BinPoints, EmptySpansGiveNoBinAndALateStartGetsALeadingBin)
{
    // With spans of 0.4, the sample at 1.0 lies in 0.8 to 1.2 and the one at 2.1 in 2.0 to 2.4,
    // hence the middles 1.0 and 2.2. The extra bin at 0 repeats the first position, so the path
    // has a value from the start.
    auto const bins = bin_points({ { 1.0, 10, 20 }, { 2.1, 30, 40 } }, 0.4);
    ASSERT_EQ(bins.size(), 3u);
    EXPECT_EQ(bins[0], (TrackBin { 0, 10, 20 }));
    EXPECT_FLOAT_EQ(bins[1].t, 1.0f);
    EXPECT_FLOAT_EQ(bins[1].x, 10);
    EXPECT_FLOAT_EQ(bins[2].t, 2.2f);
    EXPECT_FLOAT_EQ(bins[2].x, 30);
}

TEST(BinPoints, SamplesBeforeTheStartFallIntoTheFirstSpan)
{
    auto const bins = bin_points({ { -0.03, 0, 0 }, { 0.01, 10, 10 } }, 0.05);
    ASSERT_EQ(bins.size(), 1u);
    EXPECT_FLOAT_EQ(bins[0].x, 5);
}

TEST(BinPoints, AbsurdTimesStopAfterTheGuard)
{
    // No span ever reaches infinity, so the walk over empty spans has to give up after a fixed
    // number of steps. The sample then lands in the span where the walk stopped, and the next one
    // in the span after it.
    double const huge = std::numeric_limits<double>::infinity();
    auto const bins = bin_points({ { 0, 1, 1 }, { huge, 2, 2 }, { 1e300, 3, 3 } }, 0.05);
    ASSERT_EQ(bins.size(), 3u);
    EXPECT_FLOAT_EQ(bins[1].t, 0.05f * 100'001 + 0.025f);
    EXPECT_FLOAT_EQ(bins[2].t, 0.05f * 100'002 + 0.025f);
}

// Each bin moves half of the way from the previous smoothed position to its own: 100, then 150,
// then 175 towards 200.
TEST(SmoothPoints, FollowsWithTheFactorAndStartsOnTheFirstBin)
{
    auto const smoothed = smooth_points({ { 0, 100, 0 }, { 1, 200, 100 }, { 2, 200, 100 } }, 0.5f);
    ASSERT_EQ(smoothed.size(), 3u);
    EXPECT_EQ(smoothed[0], (TrackBin { 0, 100, 0 }));
    EXPECT_EQ(smoothed[1], (TrackBin { 1, 150, 50 }));
    EXPECT_EQ(smoothed[2], (TrackBin { 2, 175, 75 }));
}

TEST(CollectTrackPoints, SkipsElementsOfTheWrongShape)
{
    // Only the first and last elements count: the others lack y, hold x as text, or are not
    // objects. Unsigned, negative and fractional numbers are all accepted.
    json const points = json::array({ point(1, 2, 3), { { "t", 2 }, { "x", 1 } }, { { "t", 3 }, { "x", "4" }, { "y", 1 } }, 7,
        json::array({ 1, 2, 3 }), { { "t", 4u }, { "x", -5 }, { "y", 6.5 } } });
    auto const samples = collect_track_points(points, 0, 0);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].t, 1);
    EXPECT_EQ(samples[1].t, 4);
    EXPECT_EQ(samples[1].x, -5);
    EXPECT_EQ(samples[1].y, 6.5);
    EXPECT_TRUE(collect_track_points(json::object(), 0, 0).empty());
}

TEST(CollectTrackPoints, TakesTheTrimWindowShiftedToItsStart)
{
    // A sample slightly before the trim start is kept with a negative time, 9.97 - 10 = -0.03,
    // while 9.9 is too early and 15.5 is past the end.
    json const points = json::array({ point(9.9, 0, 0), point(9.97, 1, 0), point(12, 2, 0), point(15.5, 3, 0) });
    auto const samples = collect_track_points(points, 10, 15);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_NEAR(samples[0].t, -0.03, 1e-9);
    EXPECT_NEAR(samples[1].t, 2, 1e-9);
    EXPECT_EQ(collect_track_points(points, 10, 10.005f).size(), 3u) << "a trim end within 0.01 s is no trim end";
}

// Three samples within 0.05 s make a single bin and so no path. A lone sample at 5 s is not enough
// either, although a late start earns a leading bin.
TEST(CursorPath, NeedsTwoBins)
{
    auto const side = side_file_with_points(json::array({ point(0, 1, 1), point(0.02, 1, 1), point(0.04, 1, 1) }));
    EXPECT_FALSE(cursor_path(side, 0, 0, 3).has_value());
    EXPECT_FALSE(cursor_path(side_file_with_points(json::array({ point(5, 1, 1) })), 0, 0, 3).has_value());
    EXPECT_FALSE(cursor_path(json::object(), 0, 0, 3).has_value());
    EXPECT_FALSE(cursor_path(json("not an object"), 0, 0, 3).has_value());
    EXPECT_FALSE(cursor_path(json { { "points", "none" } }, 0, 0, 3).has_value());
}

struct LengthCase {
    char const* name;
    double seconds;
    bool zoom;
    char const* first_segment; // the segment from the first bin after the leading one
    // Expected count of "if(" in the x expression, which must stay below the nesting limit.
    std::size_t keyframes;
};

class PathLength : public testing::TestWithParam<LengthCase> { };

// ffmpeg parses no expression nested deeper than about 96 levels, so long paths get wider bins.
TEST_P(PathLength, StaysWithinTheNestingThatFfmpegParses)
{
    auto const& c = GetParam();
    json points = json::array();
    // One sample every 0.02 s, so even the narrowest bins have samples and the path length depends
    // on the duration alone.
    for (int i = 0; i * 0.02 <= c.seconds; ++i)
        points.push_back(point(i * 0.02, 500, 300));
    auto const side = side_file_with_points(points);
    auto const path = c.zoom ? zoom_path(side, 0, 0, 1536, 864, 1920, 1080) : cursor_path(side, 0, 0, 0);
    ASSERT_TRUE(path.has_value());
    EXPECT_NE(path->x.find(c.first_segment), std::string::npos) << path->x.substr(0, 200);
    EXPECT_EQ(count_of(path->x, "if("), c.keyframes);
}

// The first segment shows the bin width: it starts at half a width and lasts one width. Short
// paths keep 0.05 s for the cursor and 0.4 s for the zoom; at 600 s both widen to 6.667 s, about
// 90 spans.
INSTANTIATE_TEST_SUITE_P(Lengths, PathLength,
    testing::Values(LengthCase { "short_cursor_keeps_its_bins", 4, false, "(t-0.025)/0.050)", 80 },
        LengthCase { "ten_minutes_of_cursor", 600, false, "(t-3.333)/6.667)", 92 },
        LengthCase { "short_zoom_keeps_its_bins", 20, true, "(t-0.200)/0.400)", 51 },
        LengthCase { "ten_minutes_of_zoom", 600, true, "(t-3.333)/6.667)", 92 }),
    [](auto const& info) { return std::string(info.param.name); });

// The last argument is taken off both coordinates: 0 - 4 = -4 and 10 - 4 = 6. The negative value
// is kept, not clamped to the frame.
TEST(CursorPath, SubtractsTheTipAndGoesNegativeAtTheLeftEdge)
{
    auto const side = side_file_with_points(json::array({ point(0, 0, 10), point(0.5, 0, 10) }));
    auto const path = cursor_path(side, 0, 0, 4);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->x.substr(0, 18), "if(lt(t,0.025),-4,");
    EXPECT_EQ(path->y.substr(0, 17), "if(lt(t,0.025),6,");
}

TEST(CursorPath, RunsOnTheTrimmedTimeline)
{
    // After the shift the samples are at -0.03 and 2.31. The first falls into the opening span
    // (middle 0.025), the second into 2.30 to 2.35 (middle 2.325), so the segment lasts 2.300.
    auto const side = side_file_with_points(json::array({ point(9.97, 0, 0), point(12.31, 0, 0) }));
    auto const path = cursor_path(side, 10, 0, 0);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->x, "if(lt(t,0.025),0,if(lt(t,2.325),(0+(0-0)*(t-0.025)/2.300),0))");
    // 9.9 is dropped as too early, which leaves one sample and no path.
    EXPECT_FALSE(cursor_path(side_file_with_points(json::array({ point(9.9, 0, 0), point(12, 0, 0) })), 10, 0, 0));
}

struct ZoomCase {
    char const* name;
    double cursor_x;
    char const* x_start;
};

class ZoomPath : public testing::TestWithParam<ZoomCase> { };

// The window's corner is the cursor minus half the window, clamped so that the window stays in the
// frame. Across: 960 - 768 = 192, 100 - 768 becomes 0, and 1900 - 768 = 1132 becomes 1920 - 1536 =
// 384. Down: 540 - 432 = 108.
TEST_P(ZoomPath, CentresTheWindowInsideTheFrame)
{
    auto const& c = GetParam();
    // Both samples share the first 0.4 s bin; together with the leading bin at 0 that is enough
    // for a zoom path, unlike for a cursor path.
    auto const side = side_file_with_points(json::array({ point(0.1, c.cursor_x, 540), point(0.3, c.cursor_x, 540) }));
    auto const path = zoom_path(side, 0, 0, 1536, 864, 1920, 1080);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->x.substr(0, std::string(c.x_start).size()), c.x_start) << path->x;
    EXPECT_EQ(path->y.substr(0, 19), "if(lt(t,0.000),108,") << path->y;
}

INSTANTIATE_TEST_SUITE_P(Edges, ZoomPath,
    testing::Values(ZoomCase { "left", 100, "if(lt(t,0.000),0,if(lt(t,0.200),(0+(0-0)" },
        ZoomCase { "right", 1900, "if(lt(t,0.000),384," }, ZoomCase { "middle", 960, "if(lt(t,0.000),192," }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(ZoomPathTrack, NeedsTwoSamples)
{
    // The second element has no position and is skipped, so only one sample remains.
    auto const side = side_file_with_points(json::array({ point(0.1, 5, 5), { { "t", 0.2 } } }));
    EXPECT_FALSE(zoom_path(side, 0, 0, 1536, 864, 1920, 1080).has_value());
}

} // namespace
} // namespace vimlo
