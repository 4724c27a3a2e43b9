#pragma once

// What the program asks of the user's desktop: its trash and its file manager.

#include <filesystem>
#include <optional>
#include <string>

namespace vimlo {

// Moves a file to the user's trash, from where the desktop's file manager can restore it.
// Asks nothing of the user. Answers the trash service's error text when the move fails.
[[nodiscard]] std::optional<std::string> move_to_trash(std::filesystem::path const&);

// Shows the folder that holds `path` in the desktop's file manager with `path` selected;
// without a file manager that can select, opens the folder with its default handler.
// Starts no shell; nothing is reported.
void show_in_file_manager(std::filesystem::path const&);

} // namespace vimlo
