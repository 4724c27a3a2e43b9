#pragma once

// Shell windows with real web views on the test X server: a fixture that gives each test a web
// context and a content manager (skipped without a display), and a way to let the main loop
// turn meanwhile.

#include "shell/main_thread.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdlib>

namespace vimlo::test {

// Runs the GTK main loop until the condition holds; false when it never did.
template<typename Condition>
bool pump_until(Condition done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto const deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        while (gtk_events_pending())
            gtk_main_iteration_do(FALSE);
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        g_usleep(10'000);
    }
    return true;
}

class WebViewTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        shell::adopt_main_thread();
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

    WebKitWebContext* m_context { nullptr };
    WebKitUserContentManager* m_content { nullptr };
};

} // namespace vimlo::test
