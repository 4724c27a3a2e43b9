#pragma once

#include "app/app_handle.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vimlo {

// The output folder as text.
[[nodiscard]] std::string output_directory();

// Creates the folder (untrimmed), stores it and lets the page load from it; a blank path
// changes nothing. A relative path is refused ("저장 폴더는 절대 경로여야 합니다: {path}");
// a folder that cannot be made, or a settings file that cannot keep it, answers the I/O
// error and changes nothing (the folders made for it are removed again).
[[nodiscard]] Result<void> set_output_dir(AppHandle&, std::string const& path);

// Stores the page's settings value as it comes, null included; the I/O error when the file
// cannot keep it, and then the stored value stays the one before.
[[nodiscard]] Result<void> save_settings(nlohmann::json settings);

// The stored settings value, or null.
[[nodiscard]] nlohmann::json load_settings();

} // namespace vimlo
