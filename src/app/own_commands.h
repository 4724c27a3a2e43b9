#pragma once

// The two commands that belong to no module of their own.

#include "app/app_handle.h"

#include <string>

namespace vimlo {

// Opens a web address or a local path with the desktop's default handler; never fails.
void open_url(std::string const& url);

// Asks the calling window to close, as its own close button does.
void win_close(WindowOps& window);

} // namespace vimlo
