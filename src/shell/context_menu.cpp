/*
 * Hooks the view's context-menu signal and either suppresses the menu or trims it in place to its
 * editing entries. Trimming walks the list once to decide, then removes what was marked. Its
 * answer tells the signal handler whether a menu is still worth showing.
 */
#include "shell/context_menu.h"

#include <vector>

namespace vimlo::shell {

namespace {

bool is_editing_action(WebKitContextMenuAction action)
{
    switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
        return true;
    default:
        return false;
    }
}

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult* hit, gpointer)
{
    // A missing hit result counts as no text field, so the menu is suppressed.
    bool const in_text_field = hit && webkit_hit_test_result_context_is_editable(hit);
    if (!in_text_field)
        return TRUE; // handled: no menu
    return keep_editing_entries(menu) ? FALSE : TRUE;
}

} // namespace

void limit_context_menu(WebKitWebView* view)
{
    g_signal_connect(view, "context-menu", G_CALLBACK(on_context_menu), nullptr);
}

bool keep_editing_entries(WebKitContextMenu* menu)
{
    // The list belongs to the menu and changes as items go, so the verdicts come first.
    std::vector<WebKitContextMenuItem*> drop;
    bool kept_any = false;
    bool separator_due = false;
    WebKitContextMenuItem* pending_separator = nullptr;
    for (GList* node = webkit_context_menu_get_items(menu); node; node = node->next) {
        auto* item = static_cast<WebKitContextMenuItem*>(node->data);
        if (webkit_context_menu_item_is_separator(item)) {
            // A separator stays pending until an editing entry follows it. With Cut, separator,
            // Reload, separator, Paste, the first separator becomes pending, Reload and the second
            // are dropped, and Paste confirms the first. A separator before the first kept entry
            // is dropped at once.
            if (pending_separator || !separator_due)
                drop.push_back(item);
            else
                pending_separator = item;
            continue;
        }
        if (webkit_context_menu_item_get_submenu(item) || !is_editing_action(webkit_context_menu_item_get_stock_action(item))) {
            drop.push_back(item);
            continue;
        }
        kept_any = true;
        separator_due = true;
        pending_separator = nullptr; // it stands between two kept entries
    }
    if (pending_separator)
        drop.push_back(pending_separator); // nothing kept after it
    for (auto* item : drop)
        webkit_context_menu_remove(menu, item);
    return kept_any;
}

} // namespace vimlo::shell
