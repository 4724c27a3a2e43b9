#pragma once

// The user's own folders as this machine's environment names them. Core code asks here
// instead of reading environment variables itself, so that another platform answers with
// its own sources.

#include <filesystem>
#include <optional>

namespace vimlo::platform {

// The home folder the environment gives: USERPROFILE first, as on the program's first
// platform, so that a home given to it there is found the same way here; then HOME. A value
// that is not UTF-8 counts as absent, an empty one is used as it stands; nullopt when neither
// is usable.
std::optional<std::filesystem::path> environment_home();

// The folder for short-lived files: TMPDIR when set and not empty, else /tmp.
std::filesystem::path temp_dir();

} // namespace vimlo::platform
