#pragma once

// A take's work folder as its placing sees it: opened once by a stop or a start, the names its
// made files have there, its sources brought to the disk before anything is made of them, and
// its removal.

#include "lib/result.h"
#include "platform/own_folder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// A work folder opened once, with the folder that holds it. Every file of it is listed, read,
// written and removed through `folder` (or through a path of its held_path, which reaches the
// same folder in this process and in the ffmpeg children started with it among their
// arguments): the folder renamed away and a link put under its name changes nothing of where a
// read, a write or a removal goes. Held this way there is no moment between a check of the
// folder and its use, and no call that could forget to make the check.
struct WorkFolder {
    platform::OwnFolder parent; // as the user's links led when it was opened
    platform::OwnFolder folder; // never reached through a link
    std::string name;           // its name in `parent`
};

// The work folder at `path`: none when nothing has the name; the system's error when a link or
// anything else than a folder has it, or the folder that holds it cannot be reached.
[[nodiscard]] Result<std::optional<WorkFolder>> open_work_folder(std::filesystem::path const& path);

// The name in the work folder of the made file of that suffix (empty: the recording itself).
// The cursor side file's is no longer than the folder's other names (a folder whose path comes
// close to the system's limit takes its longest, system.stretches.jsonl).
[[nodiscard]] std::string made_file_name(std::string_view suffix);

// Brings every file the session wrote there (screen and webcam segments, sound files and their
// journals, the cursor journal, the capture logs) and the folder's entries to the disk, so that
// a take made again after a power cut is made of no less than the one made now. Links are not
// followed. The first failure is answered, after every file has been tried.
[[nodiscard]] Result<void> flush_take_sources(platform::OwnFolder const& work_folder);

// Once the recording is named its own media go (its segments, its sound, the joins): a folder
// left for its side files keeps only what they are made of, and its record.
void keep_only_what_is_left(platform::OwnFolder const& work_folder, std::vector<std::string> const& left);

// The folder of a take that is done with goes with its record last: until then the record says
// how far the take got, so that a start meeting the folder half removed only removes the rest.
// A file that cannot be removed (held open on a network share, an immutable flag) keeps the
// record and the folder: false then. The folder itself goes from the folder that holds it only
// while it is still the one under its name: a link or another folder put there meanwhile stays,
// and false is answered. True once the folder is gone.
[[nodiscard]] bool remove_work_folder(WorkFolder const& work);

} // namespace vimlo
