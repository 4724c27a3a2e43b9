/*
 * Checks the window list and window rectangles, first with real windows under a window manager,
 * then with a FakeDisplay that supplies awkward records. The real part proves stacking order, the
 * reading of titles and programs, and that a rectangle covers the frame. The fake part proves the
 * filter, the process names and the limit of forty, which a live desktop could not supply
 * reliably. The last test fixes the JSON form.
 */
#include "enumerate/windows.h"

#include "platform/fake/fake_display.h"
#include "support/x11_test_window.h"

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace vimlo;
using vimlo::test::TestWindow;

namespace {

// Ids in WindowInfo are decimal text, so the numeric handle is converted before comparing. The
// result is an index into the list, where a smaller index means nearer the top.
std::optional<std::size_t> position_of(std::vector<WindowInfo> const& windows, std::int64_t id)
{
    auto found = std::find_if(windows.begin(), windows.end(),
        [&](WindowInfo const& window) { return window.id == std::to_string(id); });
    if (found == windows.end())
        return std::nullopt;
    return std::size_t(found - windows.begin());
}

// The window manager's frame around a client: the client's parent, asked independently.
ScreenRect frame_of(std::int64_t client)
{
    // A connection of its own keeps this answer independent of the code under test. X reports
    // width and height without the border, so it is added on both sides: 300 wide with a border of
    // 2 gives 304. The replies are allocated by xcb and must be freed by the caller.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    auto* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, xcb_window_t(client)), nullptr);
    auto* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, tree->parent), nullptr);
    ScreenRect rect { geometry->x, geometry->y, geometry->width + 2 * geometry->border_width,
        geometry->height + 2 * geometry->border_width };
    std::free(geometry);
    std::free(tree);
    xcb_disconnect(connection);
    return rect;
}

class RealWindows : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the X server and window manager of scripts/with-services";
    }
};

TEST_F(RealWindows, TitledWindowsAreListedTopFirstWithTheirProgram)
{
    // The windows are created from bottom to top, so the last one is expected first in the list.
    // The one titled with blanks only must be missing, while padding around real text is kept as
    // it is.
    TestWindow lower("Vimlo lower", 50, 60, 320, 240);
    TestWindow blank("   ", 400, 60, 200, 200);
    TestWindow upper("  padded upper ", 700, 60, 300, 200);

    auto windows = list_windows();
    auto lower_at = position_of(windows, lower.id());
    auto upper_at = position_of(windows, upper.id());
    ASSERT_TRUE(lower_at && upper_at);
    EXPECT_LT(*upper_at, *lower_at);
    EXPECT_EQ(windows[*lower_at], (WindowInfo { std::to_string(lower.id()), "Vimlo lower", "vimlo_test_window" }));
    EXPECT_EQ(windows[*upper_at].title, "  padded upper ");
    EXPECT_FALSE(position_of(windows, blank.id()));
}

TEST_F(RealWindows, TheRectangleIsTheOuterFrame)
{
    TestWindow window("Vimlo framed", 200, 150, 320, 240);
    auto rect = window_rect(window.id());
    ASSERT_TRUE(rect);
    EXPECT_EQ(*rect, frame_of(window.id()));
    EXPECT_GT(rect->height, 240); // the title bar is counted
}

TEST_F(RealWindows, AHandleThatNamesNoWindowHasNoRectangle)
{
    // The inner scope destroys the window and leaves only its handle.
    std::int64_t gone;
    {
        TestWindow window("Vimlo short-lived");
        gone = window.id();
    }
    EXPECT_FALSE(window_rect(gone));
    EXPECT_FALSE(window_rect(0));
    EXPECT_FALSE(window_rect(-12));
    // X window ids have 32 bits. Cut down to that width this value would become 0, so it has to be
    // refused as it stands.
    EXPECT_FALSE(window_rect(std::int64_t(1) << 40));
}

platform::WindowRecord window(std::int64_t handle, std::string title, std::optional<std::uint32_t> pid = 1,
    bool visible = true)
{
    return { handle, visible, std::move(title), pid };
}

TEST(WindowsFromTheServer, AreFilteredNamedAndCutAtForty)
{
    platform::FakeDisplay display;
    // The process name is the last part of the path: "/usr/bin/code" gives "code" and "editor"
    // stays whole. An empty path, an absent pid and pid 99, which has no entry here, all give
    // "unknown".
    display.process_paths = { { 1, "/usr/bin/code" }, { 2, "editor" }, { 3, "" } };
    display.window_list = {
        window(-7, "negative handle"),
        window(2, "hidden", 1, false),
        window(3, ""),
        window(4, " \t\xE3\x80\x80"), // blanks only, an ideographic space among them
        window(5, "no process", std::nullopt),
        window(6, "unreadable process", 99),
        window(7, "bare name", 2),
        window(8, "empty path", 3),
    };
    // There are now 48 windows, three of which are filtered out. The limit must apply after the
    // filter: cutting to forty first would leave 37.
    for (int i = 0; i < 40; ++i)
        display.window_list.push_back(window(100 + i, "filler"));

    auto windows = list_windows(display);
    ASSERT_EQ(windows.size(), 40u);
    std::vector<WindowInfo> first(windows.begin(), windows.begin() + 6);
    EXPECT_EQ(first, (std::vector<WindowInfo> {
                         { "-7", "negative handle", "code" },
                         { "5", "no process", "unknown" },
                         { "6", "unreadable process", "unknown" },
                         { "7", "bare name", "editor" },
                         { "8", "empty path", "unknown" },
                         { "100", "filler", "code" },
                     }));
    EXPECT_EQ(windows.back().id, "134"); // five named ones, then 35 fillers
}

TEST(WindowInfoJson, HasTheWireKeysInOrder)
{
    // The quotes inside the title must come out escaped.
    EXPECT_EQ(serialize_window_infos({ { "42", "T \"q\"", "app" } }).dump(),
        R"json([{"id":"42","title":"T \"q\"","processName":"app"}])json");
}

}
