/*
 * Runs lists of monitors, some entries unreadable, through mark_origin_monitor_primary_if_none and
 * checks entry by entry which one ends up primary.
 */
#include "platform/primary_monitor.h"

#include <gtest/gtest.h>

using namespace vimlo::platform;

namespace {

// Name and size are the same for all, so only position, flag and order in the list can decide a
// case.
std::optional<MonitorRecord> monitor(int x, int y, bool primary = false)
{
    return MonitorRecord { .device_name = "m", .rect = { x, y, 1920, 1080 }, .primary = primary };
}

struct Case {
    char const* name;
    std::vector<std::optional<MonitorRecord>> monitors;
    std::vector<bool> expected_primary; // one per entry; an unreadable entry stays unreadable
};

class PrimaryMonitor : public ::testing::TestWithParam<Case> { };

TEST_P(PrimaryMonitor, ExactlyOneIsPrimaryWhenAnyIsReadable)
{
    // A copy, because the test parameter is const and the call changes the list in place.
    auto monitors = GetParam().monitors;
    mark_origin_monitor_primary_if_none(monitors);
    ASSERT_EQ(monitors.size(), GetParam().expected_primary.size());
    // An unreadable entry stops at the && before it is dereferenced, so it compares as false.
    for (std::size_t i = 0; i < monitors.size(); ++i)
        EXPECT_EQ(monitors[i] && monitors[i]->primary, GetParam().expected_primary[i]) << "entry " << i;
}

// A flag already set wins over the origin: with 0,0 unflagged and 1920,0 flagged, the second stays
// primary. With neither a flag nor a monitor at 0,0, the first readable entry is taken, here the
// one at x = 100 after an unreadable entry.
INSTANTIATE_TEST_SUITE_P(Cases, PrimaryMonitor,
    ::testing::Values(
        Case { "flagged_one_kept", { monitor(0, 0), monitor(1920, 0, true) }, { false, true } },
        Case { "origin_marked", { monitor(-1920, 0), monitor(0, 0) }, { false, true } },
        Case { "first_readable_when_none_at_origin", { std::nullopt, monitor(100, 0), monitor(2020, 0) }, { false, true, false } },
        Case { "single_xvfb_screen", { monitor(0, 0) }, { true } },
        Case { "nothing_readable", { std::nullopt }, { false } },
        Case { "empty", {}, {} }),
    [](auto const& info) { return std::string(info.param.name); });

}
