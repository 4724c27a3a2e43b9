/*
 * Checks how monitors are listed, numbered and looked up, in three settings: a real X server split
 * into two monitors by xrandr, a DISPLAY with no server behind it, and a FakeDisplay whose list
 * the test writes itself. The same rules are expected in each: ids count from zero over the
 * monitors reported, and a lookup that matches nothing falls back to the primary, then to the
 * first, then to a fixed 1920×1080 rectangle.
 */
#include "enumerate/monitors.h"

#include "platform/fake/fake_display.h"
#include "support/child_process.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vimlo;
using vimlo::test::run_program;

namespace {

// Two monitors side by side on the one screen of the test server; the left one is primary
// and takes over the screen's own output, so exactly these two are reported.
class TwoMonitors : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the X server of scripts/with-services";
        // The asterisk marks the monitor as primary and is not part of its name, which is why
        // TearDown deletes plain LEFT.
        ASSERT_EQ(run_program({ "xrandr", "--setmonitor", "*LEFT", "960/254x1080/286+0+0", "screen" }), 0);
        ASSERT_EQ(run_program({ "xrandr", "--setmonitor", "RIGHT", "960/254x1080/286+960+0", "none" }), 0);
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, so the same condition is tested again before
        // xrandr is called.
        if (!std::getenv("DISPLAY"))
            return;
        (void)run_program({ "xrandr", "--delmonitor", "LEFT" });
        (void)run_program({ "xrandr", "--delmonitor", "RIGHT" });
    }
};

// Two halves of a 1920 pixel wide screen: x from 0 to 959 is left, 960 to 1919 is right.
ScreenRect const left { 0, 0, 960, 1080 };
ScreenRect const right { 960, 0, 960, 1080 };

TEST_F(TwoMonitors, AreListedWithConsecutiveIdsAndThePrimaryNamedAsSuch)
{
    // The primary's label replaces its own name, so LEFT appears nowhere in the result.
    std::vector<MonitorInfo> expected {
        { "0", "주 모니터 (960×1080)", 960, 1080, 0, 0, true },
        { "1", "RIGHT (960×1080)", 960, 1080, 960, 0, false },
    };
    EXPECT_EQ(enumerate_monitors(), expected);
    EXPECT_EQ(serialize_monitor_info(expected[1]).dump(),
        R"json({"id":"1","name":"RIGHT (960×1080)","width":960,"height":1080,"x":960,"y":0,"isPrimary":false})json");
}

TEST_F(TwoMonitors, PointsBelongToTheMonitorWhoseLeftOrTopEdgeTheyAreOn)
{
    struct Case {
        std::int32_t x, y;
        ScreenRect expected;
    };
    for (auto [x, y, expected] : std::vector<Case> {
             { 959, 540, left },
             { 960, 540, right }, // the shared edge is the right monitor's
             { 1919, 1079, right },
             { 1920, 0, left },   // outside every monitor: the primary
             { -1, -1, left },
         }) {
        EXPECT_EQ(monitor_at_point(x, y), expected) << x << "," << y;
    }
}

TEST_F(TwoMonitors, FindMonitorMatchesIdsByteForByteElseGivesThePrimary)
{
    // An id is compared as text. Read as numbers, "1 " and "01" would both find the right monitor;
    // here they match nothing and give the primary.
    EXPECT_EQ(find_monitor("1"), right);
    EXPECT_EQ(find_monitor("0"), left);
    EXPECT_EQ(find_monitor("1 "), left);
    EXPECT_EQ(find_monitor("01"), left);
    EXPECT_EQ(find_monitor("7"), left);
    EXPECT_EQ(find_monitor(std::nullopt), left);
}

TEST(VirtualScreen, IsTheRootWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    EXPECT_EQ(virtual_screen_rect(), (ScreenRect { 0, 0, 1920, 1080 }));
}

TEST(MonitorsWithoutServer, FallBackToOneFullHdPrimary)
{
    char const* saved = std::getenv("DISPLAY");
    // The value is copied because setenv may invalidate the pointer that getenv returned. All
    // three answers are then collected and DISPLAY is put back before anything is checked, so
    // later tests in this process still find their server.
    std::string display = saved ? saved : "";
    setenv("DISPLAY", ":4321", 1);
    auto monitors = enumerate_monitors();
    auto at_point = monitor_at_point(5000, 5000);
    auto screen = virtual_screen_rect();
    if (saved)
        setenv("DISPLAY", display.c_str(), 1);
    else
        unsetenv("DISPLAY");

    EXPECT_EQ(monitors, (std::vector<MonitorInfo> { { "0", "주 모니터", 1920, 1080, 0, 0, true } }));
    EXPECT_EQ(at_point, (ScreenRect { 0, 0, 1920, 1080 }));
    // The virtual screen has no fallback: without a server it is the empty rectangle, unlike the
    // two answers above.
    EXPECT_EQ(screen, ScreenRect {});
}

platform::MonitorRecord monitor(std::string name, platform::Rect rect, bool primary = false)
{
    return { std::move(name), rect, primary };
}

TEST(MonitorsWithFaults, AnUnreadableMonitorIsLeftOutAndTheIdsStayConsecutive)
{
    platform::FakeDisplay display;
    // An empty entry stands for a monitor that could not be read. Ids are given after these are
    // dropped: HDMI-1 at index 1 becomes "0" and DP-2 at index 3 becomes "1", and find_monitor
    // must count the same way.
    display.monitor_list = {
        std::nullopt,
        monitor("HDMI-1", { -1280, 0, 1280, 1024 }),
        std::nullopt,
        monitor("DP-2", { 0, 0, 2560, 1440 }, true),
    };
    std::vector<MonitorInfo> expected {
        { "0", "HDMI-1 (1280×1024)", 1280, 1024, -1280, 0, false },
        { "1", "주 모니터 (2560×1440)", 2560, 1440, 0, 0, true },
    };
    EXPECT_EQ(enumerate_monitors(display), expected);
    EXPECT_EQ(find_monitor(display, "1"), (ScreenRect { 0, 0, 2560, 1440 }));
}

TEST(MonitorsWithFaults, NoReadableMonitorGivesTheFallbackEverywhere)
{
    platform::FakeDisplay display;
    display.monitor_list = { std::nullopt, std::nullopt };
    EXPECT_EQ(enumerate_monitors(display), (std::vector<MonitorInfo> { { "0", "주 모니터", 1920, 1080, 0, 0, true } }));
    EXPECT_EQ(find_monitor(display, "1"), (ScreenRect { 0, 0, 1920, 1080 }));
    EXPECT_EQ(monitor_at_point(display, -50, 7), (ScreenRect { 0, 0, 1920, 1080 }));
}

TEST(MonitorsWithFaults, WithoutAPrimaryTheFirstIsTheDefault)
{
    platform::FakeDisplay display;
    display.monitor_list = {
        monitor("A", { 100, 0, 800, 600 }),
        monitor("B", { 900, 0, 800, 600 }),
    };
    EXPECT_EQ(find_monitor(display, std::nullopt), (ScreenRect { 100, 0, 800, 600 }));
    // The point 0,0 lies left of A, which starts at x 100, so it is outside both monitors and the
    // first one answers.
    EXPECT_EQ(monitor_at_point(display, 0, 0), (ScreenRect { 100, 0, 800, 600 }));
}

}
