#pragma once

// A take's work folder as its placing sees it: the names its made files have there, its
// sources brought to the disk before anything is made of them, and its removal.

#include "lib/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// The name in the work folder of the made file of that suffix (empty: the recording itself).
// The cursor side file's is no longer than the folder's other names (a folder whose path comes
// close to the system's limit takes its longest, system.stretches.jsonl).
[[nodiscard]] std::string made_file_name(std::string_view suffix);

// Brings every file the session wrote there (screen and webcam segments, sound files and their
// journals, the cursor journal, the capture logs) and the folder's entries to the disk, so that
// a take made again after a power cut is made of no less than the one made now. Links are not
// followed. The first failure is answered, after every file has been tried.
[[nodiscard]] Result<void> flush_take_sources(std::filesystem::path const& work_folder);

// Once the recording is named its own media go (its segments, its sound, the joins): a folder
// left for its side files keeps only what they are made of, and its record.
void keep_only_what_is_left(std::filesystem::path const& work_folder, std::vector<std::string> const& left);

// The folder of a take that is done with goes with its record last: until then the record says
// how far the take got, so that a start meeting the folder half removed only removes the rest.
// A file that cannot be removed (held open on a network share, an immutable flag) keeps the
// record and the folder: false then. True once the folder is gone.
[[nodiscard]] bool remove_work_folder(std::filesystem::path const& work_folder);

} // namespace vimlo
