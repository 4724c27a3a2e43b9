#pragma once

// The work folder of one recording session. Its owner holds a lock on the lock file inside
// for as long as the session may still write there; the lock goes with the process, however
// it ends, so a folder whose lock can be taken belongs to nobody any more.

#include "lib/result.h"
#include "platform/file_descriptor.h"
#include "platform/own_folder.h"

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace vimlo {

inline constexpr std::string_view session_folder_prefix = ".vimlo-session-";

struct SessionFolder {
    std::filesystem::path path;
    platform::FileDescriptor lock; // held while open
};

// Creates ".vimlo-session-{stamp}" in `output_dir` (with "-2", "-3", … when the name is
// taken), already locked when it appears under that name: the folder is made and locked
// under a name nobody looks at, then renamed.
[[nodiscard]] Result<SessionFolder> create_session_folder(std::filesystem::path const& output_dir, std::string_view stamp);

// The folder's "{prefix}N.mp4" files (seg-000.mp4, cam-001.mp4, …) in recording order, each
// named by its path through the folder held (OwnFolder::held_path). A link is never one of them.
[[nodiscard]] std::vector<std::filesystem::path> segment_files_in(platform::OwnFolder const& folder, std::string_view prefix);

// The lock of a folder that nobody holds, now held by the caller; none while another process
// (or another session of this one) holds it, or when the lock file cannot be taken (a link or
// anything else than a regular file under its name, which is left as it is). A folder without a
// lock file counts as abandoned: older builds made none.
[[nodiscard]] std::optional<platform::FileDescriptor> take_abandoned_folder(platform::OwnFolder const& folder);

} // namespace vimlo
