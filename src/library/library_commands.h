#pragma once

// The library screen's commands on recordings that are already on disk. `path` is a
// recording's path exactly as the page holds it; the side files are named by appending
// to it.

#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vimlo {

// The recordings of the output folder, newest first; never an error.
[[nodiscard]] nlohmann::ordered_json list_recordings();

// recording_thumb, delete_recording and cursor_data act only on an absolute path with a
// recording's name (".mp4" in any case) that is a regular file or not there at all; any
// other path, a link under a recording's name among them, is refused with the Message
// "녹화 파일이 아닙니다: {path}" (recording_path.h).

// The thumbnail's path, made once from the first frame and put in place whole; null when it
// cannot be had, a file that is not an MP4 among them. A folder, a pipe or a device in the
// thumbnail's place is answered with an error at once; a link there is replaced, its target
// left alone.
[[nodiscard]] Result<nlohmann::json> recording_thumb(std::string const& path);

// Takes a screenshot of the monitor with this id (none: the primary); answers the image's path.
[[nodiscard]] Result<std::string> take_screenshot(std::optional<std::string> const& monitor_id);

// Moves the recording, then its side files, to the trash. Only side files that are regular
// files go with it: a link, a folder or anything else under a side file's name is not the
// recording's, and stays.
[[nodiscard]] Result<void> delete_recording(std::string const& path);

// The cursor side file's JSON value, or null.
[[nodiscard]] Result<nlohmann::json> cursor_data(std::string const& path);

// The most a cursor side file may hold whatever its recording's length. The sampler writes some
// 5.7 MB an hour (180,000 points at its 20 ms tick with clicks and keys, bench/README.md), so
// this is the track of a take of ten hours and more; cursor_data of one this long took 18 s and
// 1.2 GB at its peak here.
inline constexpr std::uint64_t cursor_side_file_bytes_max = 64 * 1024 * 1024;
// What a longer recording's side file may hold for each hour of it: close to three times what
// the sampler writes, so that no genuine track of a take of any length is refused, while a
// file of someone else's beside a short recording is never read further than the bound above.
inline constexpr std::uint64_t cursor_side_file_bytes_per_hour = 16 * 1024 * 1024;

// The bound of a cursor side file beside a recording of that many seconds (none: not known).
[[nodiscard]] std::uint64_t cursor_side_file_bound(std::optional<double> recording_seconds);

// The cursor side file "{recording}.cursor.json" of any recording, or null when it is missing,
// not a regular file (a link, whatever it names, a pipe or a device is never opened), longer
// than its bound, not UTF-8, not JSON or nested too deep. A file longer than
// cursor_side_file_bytes_max asks `recording_seconds` (a probe of the recording) for the
// longer bound of a long recording; the common file never waits for it. The editor's
// cursor_data, the export and the studio render read it through this alone.
[[nodiscard]] nlohmann::json read_cursor_side_file(std::string const& recording,
    std::function<std::optional<double>()> const& recording_seconds);

// Shows the file (a recording, an export, a screenshot) or the folder (the output folder) in the
// file manager. Nothing that someone else may have put in a shared folder under the name is
// shown: a link, a pipe, a socket or a device there, or a folder under a recording's name, is
// the Message "일반 파일이 아닙니다: {path}". A path that holds nothing, or that cannot be looked
// at, is shown as before: the file manager opens its folder.
[[nodiscard]] Result<void> reveal_in_folder(std::string const& path);

} // namespace vimlo
