// The size hints a shell window gives the window manager, read back from the test X server.
#include "shell/shell_window.h"
#include "support/web_view_test.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vimlo::shell {
namespace {

// Asks the X server for the hints instead of trusting the window object's own fields. The result
// is empty while the window has no GdkWindow yet or the server holds no hints for it, so the
// polling lambdas below test it before they look inside.
std::optional<XSizeHints> size_hints(ShellWindow const& window)
{
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
    XSizeHints hints {};
    long supplied = 0;
    if (!gdk || !XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &hints, &supplied))
        return std::nullopt;
    return hints;
}

using test::pump_until;

class ShellWindowHints : public test::WebViewTest {
protected:
    static WindowDefinition main_definition()
    {
        WindowDefinition definition;
        definition.label = "main";
        definition.title = "hints";
        definition.size = { 880, 600 };
        // The first test relies on this minimum being larger than the 300x60 control bar in both
        // directions.
        definition.min_size = LogicalSize { 720, 520 };
        definition.decorations = false;
        return definition;
    }
};

TEST_F(ShellWindowHints, TheControlBarMadeResizableKeepsItsSizeUntilTheRestoreSizesIt)
{
    ShellWindow window(main_definition(), m_context, m_content);
    window.show();
    window.set_resizable(false);
    window.set_size_logical(300, 60);
    // Hints reach the server through the event loop, so the test pumps events until they show up.
    // A maximum of 300x60 lies below the defined minimum of 720x520, so that minimum may not hold
    // while the window has a fixed size.
    ASSERT_TRUE(pump_until([&] {
        auto const hints = size_hints(window);
        return hints && (hints->flags & PMaxSize) && hints->max_width == 300 && hints->max_height == 60;
    }));

    window.set_resizable(true);
    ASSERT_TRUE(pump_until([&] {
        auto const hints = size_hints(window);
        return hints && !(hints->flags & PMaxSize);
    }));
    // If the 720x520 minimum came back at this point, a window manager could enlarge the bar
    // before the restore has set its size.
    auto const resizable = size_hints(window);
    EXPECT_LE(resizable->min_width, 300);
    EXPECT_LE(resizable->min_height, 60);

    // The restore size of 880x600 has room for the minimum, so this call is where 720x520 is
    // expected to return.
    window.set_size_physical(880, 600);
    ASSERT_TRUE(pump_until([&] {
        auto const hints = size_hints(window);
        return hints && hints->min_width == 720;
    }));
    EXPECT_EQ(size_hints(window)->min_height, 520);
    EXPECT_TRUE(pump_until([&] {
        auto const size = window.inner_size();
        return size && size->width == 880 && size->height == 600;
    }));
}

TEST_F(ShellWindowHints, TheWebViewIsOpaqueOnlyWhereNothingComposites)
{
    auto definition = main_definition();
    definition.transparent = true;
    // The second window gets no such colour, which is the one difference that matters between the
    // two definitions.
    definition.uncomposited_background = Colour { 0x0b, 0x0d, 0x14 };
    auto outline = main_definition();
    outline.label = "regionframe";
    outline.transparent = true;
    ShellWindow window(definition, m_context, m_content);
    ShellWindow frame(outline, m_context, m_content);
    auto const background = [](ShellWindow& of) {
        GdkRGBA colour {};
        webkit_web_view_get_background_color(of.web_view(), &colour);
        // WebKit gives channels from 0 to 1. Rounding instead of truncating brings 11/255 back to
        // 11 (0x0b) despite floating-point error.
        return std::vector<long> { std::lround(colour.red * 255), std::lround(colour.green * 255), std::lround(colour.blue * 255),
            std::lround(colour.alpha * 255) };
    };

    window.follow_compositing(false);
    frame.follow_compositing(false);
    EXPECT_EQ(background(window), (std::vector<long> { 0x0b, 0x0d, 0x14, 255 }));
    EXPECT_EQ(background(frame)[3], 0);
    // A compositing manager blends the window's transparent corners with the desktop.
    window.follow_compositing(true);
    EXPECT_EQ(background(window)[3], 0);
}

} // namespace
} // namespace vimlo::shell
