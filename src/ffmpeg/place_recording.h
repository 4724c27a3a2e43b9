#pragma once

// Moving a finished recording out of its work folder into the output folder under a name of
// its own: never over an existing file, and never under a name whose side files are there
// already (they would belong to another recording, or pass for this one's).

#include "lib/result.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>

namespace vimlo {

// The files named after a recording: its full name followed by one of these.
inline constexpr std::string_view webcam_side_file_suffix = ".webcam.mp4";
inline constexpr std::array<std::string_view, 3> recording_side_file_suffixes { webcam_side_file_suffix, ".cursor.json", ".thumb.jpg" };

// The recording's side file of that suffix: its full path with the suffix appended.
[[nodiscard]] std::filesystem::path side_file_of(std::filesystem::path const& recording, std::string_view suffix);

// Whether any entry has that name: a file, a folder, a link (one that leads nowhere too), or one
// that cannot be looked at, which counts as there.
[[nodiscard]] bool entry_exists(std::filesystem::path const&);

// The path with "-{number}" put before its extension: vimlo-X.mp4 gives vimlo-X-2.mp4.
[[nodiscard]] std::filesystem::path numbered_path(std::filesystem::path const&, int number);

// Told the path a recording has been given, the moment it has it: before its side files follow.
using PlacedHook = std::function<void(std::filesystem::path const& recording)>;

// A recording placed, and whether its webcam side file followed it.
struct PlacedRecording {
    std::filesystem::path path;
    Result<void> webcam; // the failure of moving the webcam side file; it stays beside `made`
};

// Moves `made`, and its webcam side file when there is one beside it, to `wanted`, or, when
// that name or a side file's name of it is taken, to the first numbered name (-2, -3, …)
// whose names are all free. Each move is one step that never replaces: a name that another
// program takes meanwhile sends this one on to the next. Across file systems the file is
// copied in under a hidden name first. Answers the path taken; on failure `made` stays.
[[nodiscard]] Result<PlacedRecording> place_recording(std::filesystem::path const& made,
    std::filesystem::path const& wanted, PlacedHook const& placed = {});

// Moves a side file made for a recording beside it, under the recording's name followed by
// `suffix`, never over a file there (the system's "file exists" error then).
[[nodiscard]] Result<void> place_side_file(std::filesystem::path const& made, std::filesystem::path const& recording,
    std::string_view suffix);

} // namespace vimlo
