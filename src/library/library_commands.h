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

// recording_thumb, delete_recording and cursor_data act only on an absolute path with a
// recording's name (".mp4" in any case) that is a regular file or not there at all; any
// other path is refused with the Message "녹화 파일이 아닙니다: {path}" (recording_path.h).

// The thumbnail's path, made once from the first frame and put in place whole; null when it
// cannot be had. A folder, a pipe or a device in the thumbnail's place is answered with an
// error at once; a link there is replaced, its target left alone.
[[nodiscard]] Result<nlohmann::json> recording_thumb(std::string const& path);

// Takes a screenshot of the monitor with this id (none: the primary); answers the image's path.
[[nodiscard]] Result<std::string> take_screenshot(std::optional<std::string> const& monitor_id);

// Moves the recording, then its side files, to the trash.
[[nodiscard]] Result<void> delete_recording(std::string const& path);

// The cursor side file's JSON value, or null.
[[nodiscard]] Result<nlohmann::json> cursor_data(std::string const& path);

// The cursor side file "{recording}.cursor.json" of any recording, or null when it is
// missing, not UTF-8, not JSON or nested too deep.
[[nodiscard]] nlohmann::json read_cursor_side_file(std::string const& recording);

// Shows the recording in the file manager; never an error.
void reveal_in_folder(std::string const& path);

} // namespace vimlo
