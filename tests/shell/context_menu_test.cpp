// The web view's own menu: what is left of it, on menus WebKit builds and on real right clicks
// on a shell window of the test X server.
#include "shell/context_menu.h"
#include "shell/shell_window.h"
#include "support/web_view_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace vimlo::shell {
namespace {

// Stock actions are not negative, so these two markers can share an `int` with them.
constexpr int separator = -1;
constexpr int submenu = -2;

// Flattens a menu into numbers that can be compared and printed. The list belongs to the menu and
// is not freed here. A submenu becomes one marker, and its own entries are not looked at.
std::vector<int> entries_of(WebKitContextMenu* menu)
{
    std::vector<int> entries;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        // Separators and submenus are sorted out first, as the stock action says nothing useful
        // about them.
        if (webkit_context_menu_item_is_separator(item))
            entries.push_back(separator);
        else if (webkit_context_menu_item_get_submenu(item))
            entries.push_back(submenu);
        else
            entries.push_back(webkit_context_menu_item_get_stock_action(item));
    }
    return entries;
}

// The reverse of `entries_of`: feeding its result to that function gives `entries` again. The
// caller owns the returned menu and has to unref it, while the appended items belong to the menu.
WebKitContextMenu* menu_of(std::vector<int> const& entries)
{
    WebKitContextMenu* menu = webkit_context_menu_new();
    for (int entry : entries) {
        if (entry == separator)
            webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
        else if (entry == submenu)
            webkit_context_menu_append(menu, webkit_context_menu_item_new_with_submenu("Input Methods", webkit_context_menu_new()));
        else
            webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action(static_cast<WebKitContextMenuAction>(entry)));
    }
    return menu;
}

struct MenuCase {
    char const* name;
    // `built` goes into the menu, and `left` is what must remain, in the same order. An empty
    // `left` also means that the function under test has to return false.
    std::vector<int> built;
    std::vector<int> left;
};

class KeepEditingEntries : public testing::TestWithParam<MenuCase> { };

TEST_P(KeepEditingEntries, LeavesOnlyTheEditingEntriesWithSeparatorsBetween)
{
    WebKitContextMenu* menu = menu_of(GetParam().built);
    // The menu is changed in place, so this call must come before its entries are read back on the
    // next line.
    EXPECT_EQ(keep_editing_entries(menu), !GetParam().left.empty());
    EXPECT_EQ(entries_of(menu), GetParam().left);
    g_object_unref(menu);
}

// Separators remain only between two kept entries. In `separators_around_what_goes`, removing the
// emoji entry leaves three separators in a row, which shrink to one, and the one before the
// inspect entry goes because nothing follows it. In `spelling_before_the_edits` both separators
// would lead the menu, so both go. Submenus are dropped whole, and a menu without editing entries
// ends up empty.
INSTANTIATE_TEST_SUITE_P(Menus, KeepEditingEntries,
    testing::Values(
        MenuCase { "page", { WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD, WEBKIT_CONTEXT_MENU_ACTION_STOP,
                               WEBKIT_CONTEXT_MENU_ACTION_RELOAD },
            {} },
        MenuCase { "text_field",
            { WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, separator,
                WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL, separator, submenu, submenu },
            { WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, separator,
                WEBKIT_CONTEXT_MENU_ACTION_DELETE, separator, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL } },
        MenuCase { "spelling_before_the_edits",
            { WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS, separator, WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING, separator,
                WEBKIT_CONTEXT_MENU_ACTION_PASTE },
            { WEBKIT_CONTEXT_MENU_ACTION_PASTE } },
        MenuCase { "separators_around_what_goes",
            { WEBKIT_CONTEXT_MENU_ACTION_COPY, separator, WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI, separator, separator,
                WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT, separator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT },
            { WEBKIT_CONTEXT_MENU_ACTION_COPY, separator, WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT } },
        MenuCase { "video", { WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY, WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
                                WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK },
            {} }),
    [](auto const& info) { return std::string(info.param.name); });

using test::pump_until;

// A text field, a link and plain page, each filling a band of the window.
constexpr char const* page = R"HTML(<!doctype html><html><body style="margin:0;background:#204060">
<input style="position:fixed;left:0;top:0;width:400px;height:100px" value="some text">
<a href="https://example.invalid/" style="position:fixed;left:0;top:150px;width:400px;height:100px;display:block">a link</a>
<script>requestAnimationFrame(() => requestAnimationFrame(() => { document.title = "drawn"; }));</script>
</body></html>)HTML";

// Sends real pointer input through `xdotool` to a shown window, so the menus come from WebKit
// itself and pass through the shell's handler.
class RightClick : public test::WebViewTest {
protected:
    void SetUp() override
    {
        // The skip returns from `SetUp` before the base class sets anything up, and the test body
        // is then not run.
        if (std::system("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "needs xdotool";
        WebViewTest::SetUp();
    }

    // The menus that reach the view after the shell's own handler, as their entries; a
    // handler after the shell's is reached only by a menu the shell lets show.
    static gboolean record_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer data)
    {
        static_cast<std::vector<std::vector<int>>*>(data)->push_back(entries_of(menu));
        return TRUE; // seen; no popup is left open
    }

    // The coordinates are those of the screen, not of the window, and button 3 is the right one. A
    // failed assertion leaves only this helper; the test is marked as failed but goes on.
    static void right_click(int x, int y)
    {
        ASSERT_EQ(std::system(("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 3").c_str()), 0);
    }

};

TEST_F(RightClick, OnlyATextFieldOpensAMenuAndItHoldsOnlyEditingEntries)
{
    WindowDefinition definition;
    definition.label = "main";
    definition.title = "right click";
    definition.size = { 600, 400 };
    definition.decorations = false;
    ShellWindow window(definition, m_context, m_content);
    std::vector<std::vector<int>> menus;
    // GObject calls handlers in the order they were connected, and this signal stops at the first
    // one that returns TRUE. Connecting after the window has been constructed puts the recorder
    // behind the shell's handler, so a menu held back there is not recorded.
    g_signal_connect(window.web_view(), "context-menu", G_CALLBACK(record_menu), &menus);
    webkit_web_view_load_html(window.web_view(), page, "https://vimlo.test/");
    window.set_position({ 100, 100 });
    window.show();
    // The page sets this title two animation frames after its script runs. Waiting for it keeps
    // the clicks from landing on a view that has not drawn its content yet.
    ASSERT_TRUE(pump_until([&] {
        char const* title = webkit_web_view_get_title(window.web_view());
        return title && std::string(title) == "drawn";
    }, std::chrono::seconds(30)));
    int x = 0;
    int y = 0;
    // The window may not end up exactly where it was asked to be, so the clicks are placed from
    // the view's real origin on the screen.
    gdk_window_get_origin(gtk_widget_get_window(GTK_WIDGET(window.web_view())), &x, &y);

    // A second apart: right clicks in quick succession count as one, a double or triple click.
    auto const pause = [] { pump_until([] { return false; }, std::chrono::seconds(1)); };
    // The bands are 400 pixels wide, so x = 500 misses both of them. Below, y = 200 lies in the
    // link's band, 150 to 250, and y = 50 in the text field's, 0 to 100.
    right_click(x + 500, y + 350); // the page itself
    pause();
    right_click(x + 50, y + 200); // the link
    pause();
    right_click(x + 50, y + 50); // the text field
    // Input arrives in order, so once the text field's menu has come any other would have too.
    ASSERT_TRUE(pump_until([&] { return !menus.empty(); }, std::chrono::seconds(30))) << "the text field opened no menu";
    // Another second of running the main loop gives an unwanted further menu time to arrive before
    // the count.
    pause();
    // Three clicks but one menu: those on the page and on the link must not get past the shell's
    // handler.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_FALSE(menus[0].empty());
    // The submenu marker is not in the list below, so a submenu that was left in, such as the one
    // for input methods, fails here as well.
    for (int entry : menus[0]) {
        bool const editing = entry == separator || entry == WEBKIT_CONTEXT_MENU_ACTION_CUT || entry == WEBKIT_CONTEXT_MENU_ACTION_COPY
            || entry == WEBKIT_CONTEXT_MENU_ACTION_PASTE || entry == WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT
            || entry == WEBKIT_CONTEXT_MENU_ACTION_DELETE || entry == WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL;
        EXPECT_TRUE(editing) << "entry " << entry;
    }
}

} // namespace
} // namespace vimlo::shell
