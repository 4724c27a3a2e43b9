#pragma once

// Whole-file reads and replacements for the program's own small files (the settings file,
// the cursor side files), with every failure as the system's error.

#include "lib/result.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo::platform {

// Every byte of the file. A folder answers its read error ("Is a directory").
[[nodiscard]] Result<std::string> read_whole_file(std::filesystem::path const&);

// Replaces the file with these bytes so that it holds either the old content or all of the
// new, whatever happens meanwhile: the bytes go to a new file in the same folder, reach the
// disk, and that file is renamed over the old one. On failure the old file is untouched and
// the new one removed. A link is kept, and the file that it names is replaced.
[[nodiscard]] Result<void> replace_file_atomically(std::filesystem::path const&, std::string_view bytes);

} // namespace vimlo::platform
