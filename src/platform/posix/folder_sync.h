#pragma once

#include <filesystem>

namespace vimlo::platform {

// Brings a rename in the folder to the disk: a rename reaches it only with its folder. A
// failure here leaves the renamed file in place, so it is not reported.
void sync_folder(std::filesystem::path const& folder);

} // namespace vimlo::platform
