// The band of the region-frame window that is shown: the outline's strips around the region.
#include "window_modes/region_outline.h"

#include <gtest/gtest.h>

#include <limits>

namespace vimlo {
namespace {

// A region and its monitor in screen coordinates, with the strips expected in window coordinates.
// The strips are compared as a list, so their order counts: top, bottom, left, right.
struct OutlineCase {
    char const* name;
    std::int32_t x, y, width, height;
    ScreenRect monitor;
    double scale;
    std::vector<PhysicalRect> expected;
};

class RegionOutline : public testing::TestWithParam<OutlineCase> { };

TEST_P(RegionOutline, StripsLieJustOutsideTheRegion)
{
    auto const& c = GetParam();
    EXPECT_EQ(region_outline_strips(c.x, c.y, c.width, c.height, c.monitor, c.scale), c.expected);
}

ScreenRect const primary { 0, 0, 1920, 1080 };
constexpr auto i32_max = std::numeric_limits<std::int32_t>::max();

// Strips are 4 pixels times the scale thick, and the top and bottom ones also cover the corners:
// for x 401 and width 600 they start at 397 and are 608 wide. The monitor's origin is subtracted,
// so x 2100 on a monitor at 1920 gives 2100 - 1920 - 4 = 176. Parts beyond the monitor are cut off
// and strips left empty are dropped, which is why a region at 0, 0 keeps just its bottom and right
// strips.
INSTANTIATE_TEST_SUITE_P(Regions, RegionOutline,
    testing::Values(
        OutlineCase { "four_strips_of_4_pixels", 401, 301, 600, 400, primary, 1.0,
            { { 397, 297, 608, 4 }, { 397, 701, 608, 4 }, { 397, 301, 4, 400 }, { 1001, 301, 4, 400 } } },
        OutlineCase { "twice_as_thick_at_scale_2", 100, 50, 640, 360, primary, 2.0,
            { { 92, 42, 656, 8 }, { 92, 410, 656, 8 }, { 92, 50, 8, 360 }, { 740, 50, 8, 360 } } },
        OutlineCase { "window_coordinates_on_a_second_monitor", 2100, 100, 800, 600, { 1920, 0, 1920, 1080 }, 1.0,
            { { 176, 96, 808, 4 }, { 176, 700, 808, 4 }, { 176, 100, 4, 600 }, { 980, 100, 4, 600 } } },
        OutlineCase { "whole_monitor_has_nothing_left_to_show", 0, 0, 1920, 1080, primary, 1.0, {} },
        OutlineCase { "clipped_at_the_monitor_edge", 0, 0, 640, 360, primary, 1.0,
            { { 0, 360, 644, 4 }, { 640, 0, 4, 360 } } },
        OutlineCase { "region_off_the_monitor", 5000, -20, 640, 360, primary, 1.5, {} },
        OutlineCase { "empty_region", 100, 100, 0, 50, primary, 1.0, {} },
        OutlineCase { "sums_past_32_bits_do_not_wrap", i32_max - 10, 100, i32_max, 50, primary, 1.0, {} }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
