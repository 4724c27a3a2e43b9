#pragma once

// The library screen's commands on recordings that are already on disk. `path` is a
// recording's path exactly as the page holds it; the side files are named by appending
// to it.

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace vimlo {

// The recordings of the output folder, newest first; never an error.
[[nodiscard]] nlohmann::ordered_json list_recordings();

// The thumbnail's path, made once from the first frame; null when it cannot be had.
[[nodiscard]] nlohmann::json recording_thumb(std::string const& path);

// Takes a screenshot of the monitor with this id (none: the primary); answers the image's path.
[[nodiscard]] Result<std::string> take_screenshot(std::optional<std::string> const& monitor_id);

// Moves the recording, then its side files, to the trash.
[[nodiscard]] Result<void> delete_recording(std::string const& path);

// The cursor side file's JSON value, or null.
[[nodiscard]] nlohmann::json cursor_data(std::string const& path);

// Shows the recording in the file manager; never an error.
void reveal_in_folder(std::string const& path);

} // namespace vimlo
