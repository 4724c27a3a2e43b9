#pragma once

#include "app/app_handle.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <string>

namespace vimlo {

// The output folder as text.
[[nodiscard]] std::string output_directory();

// Creates the folder (untrimmed), lets the page load from it and stores it; a blank path
// changes nothing. Only the creation can fail.
[[nodiscard]] Result<void> set_output_dir(AppHandle&, std::string const& path);

// Stores the page's settings value as it comes, null included; the I/O error when the file
// cannot keep it (the value still holds for this run).
[[nodiscard]] Result<void> save_settings(nlohmann::json settings);

// The stored settings value, or null.
[[nodiscard]] nlohmann::json load_settings();

} // namespace vimlo
