#pragma once

#include <filesystem>

namespace vimlo::platform {

// Brings a rename in the folder to the disk: a rename reaches it only with its folder. Answers
// the system's error number, 0 once it is there. The system reports a failed write-back once
// only, so a caller that does not pass the error on has told a later flush that all is well.
int sync_folder(std::filesystem::path const& folder);

} // namespace vimlo::platform
