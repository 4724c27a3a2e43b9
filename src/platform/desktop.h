#pragma once

// What the program asks of the user's desktop: its trash, its file manager and its default
// handlers.

#include "lib/result.h"

#include <filesystem>
#include <string>

namespace vimlo {

// Moves a file to the user's trash, from where the desktop's file manager can restore it.
// Asks nothing of the user. On failure the error holds the trash service's own text.
[[nodiscard]] Result<void> move_to_trash(std::filesystem::path const&);

// Shows the folder that holds `path` in the desktop's file manager with `path` selected;
// without a file manager that can select, opens the folder with its default handler.
// Starts no shell; nothing is reported.
void show_in_file_manager(std::filesystem::path const&);

// Opens a URL (a text with a scheme) or a local path (anything else, made a file:// URI)
// with the desktop's default handler for it, without waiting for the handler. The text is
// handed over whole as one item: no shell reads it and no program sees it as an option.
// Failures are not reported.
void open_with_default_handler(std::string const& target);

} // namespace vimlo
