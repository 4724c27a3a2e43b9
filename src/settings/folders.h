#pragma once

// The folders of the program, all derived from the home folder. Nothing here creates them.

#include <filesystem>

namespace vimlo {

// USERPROFILE when it is set and holds UTF-8, else HOME the same way, else "."; a variable
// that is set but empty is used as it stands.
[[nodiscard]] std::filesystem::path home_dir();

// <home>/.vimlo/config.json
[[nodiscard]] std::filesystem::path config_path();

// The stored `output_dir` when it is a string that is not blank (untrimmed), else
// <home>/Videos/Vimlo. Asked afresh on every call.
[[nodiscard]] std::filesystem::path resolve_output_dir();

// <home>/Pictures/Vimlo
[[nodiscard]] std::filesystem::path pictures_dir();

} // namespace vimlo
