#pragma once

// The web view's own menu on a right click. It would offer Back, Forward, Stop and Reload, and a
// reload takes the page back to its start while the back end goes on (a recording then runs
// with no page left that can stop it). So no page shows it; inside a text field only the
// editing entries stay, as people expect them there.

#include <webkit2/webkit2.h>

namespace vimlo::shell {

// Main thread only: the view shows the menu only as keep_editing_entries leaves it.
void limit_context_menu(WebKitWebView*);

// Drops every entry but cut, copy, paste (plain or not), delete and select all, with one
// separator at most between them; answers whether any entry is left.
bool keep_editing_entries(WebKitContextMenu*);

} // namespace vimlo::shell
