// The size hints a shell window gives the window manager, read back from the test X server.
#include "shell/main_thread.h"
#include "shell/shell_window.h"

#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdlib>
#include <optional>

namespace vimlo::shell {
namespace {

std::optional<XSizeHints> size_hints(ShellWindow const& window)
{
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window.gtk_window()));
    XSizeHints hints {};
    long supplied = 0;
    if (!gdk || !XGetWMNormalHints(GDK_WINDOW_XDISPLAY(gdk), GDK_WINDOW_XID(gdk), &hints, &supplied))
        return std::nullopt;
    return hints;
}

// Runs the GTK main loop until the condition holds; false when it never did.
template<typename Condition>
bool pump_until(Condition done)
{
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        g_usleep(10'000);
    }
    return true;
}

class ShellWindowHints : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        adopt_main_thread();
        if (!gtk_init_check(nullptr, nullptr))
            GTEST_SKIP() << "GTK cannot open the display";
        m_context = webkit_web_context_new();
        m_content = webkit_user_content_manager_new();
    }
    void TearDown() override
    {
        if (m_content)
            g_object_unref(m_content);
        if (m_context)
            g_object_unref(m_context);
    }

    static WindowDefinition main_definition()
    {
        WindowDefinition definition;
        definition.label = "main";
        definition.title = "hints";
        definition.size = { 880, 600 };
        definition.min_size = LogicalSize { 720, 520 };
        definition.decorations = false;
        return definition;
    }

    WebKitWebContext* m_context { nullptr };
    WebKitUserContentManager* m_content { nullptr };
};

TEST_F(ShellWindowHints, TheControlBarMadeResizableKeepsItsSizeUntilTheRestoreSizesIt)
{
    ShellWindow window(main_definition(), m_context, m_content);
    window.show();
    window.set_resizable(false);
    window.set_size_logical(300, 60);
    ASSERT_TRUE(pump_until([&] {
        auto const hints = size_hints(window);
        return hints && (hints->flags & PMaxSize) && hints->max_width == 300 && hints->max_height == 60;
    }));

    window.set_resizable(true);
    ASSERT_TRUE(pump_until([&] {
        auto const hints = size_hints(window);
        return hints && !(hints->flags & PMaxSize);
    }));
    auto const resizable = size_hints(window);
    EXPECT_LE(resizable->min_width, 300);
    EXPECT_LE(resizable->min_height, 60);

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

} // namespace
} // namespace vimlo::shell
