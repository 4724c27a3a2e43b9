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
inline constexpr std::string_view cursor_side_file_suffix = ".cursor.json";
inline constexpr std::array<std::string_view, 3> recording_side_file_suffixes { webcam_side_file_suffix, cursor_side_file_suffix, ".thumb.jpg" };

// The recording's side file of that suffix: its full path with the suffix appended.
[[nodiscard]] std::filesystem::path side_file_of(std::filesystem::path const& recording, std::string_view suffix);

// Whether any entry has that name: a file, a folder, a link (one that leads nowhere too), or one
// that cannot be looked at, which counts as there.
[[nodiscard]] bool entry_exists(std::filesystem::path const&);

// The path with "-{number}" put before its extension: vimlo-X.mp4 gives vimlo-X-2.mp4.
[[nodiscard]] std::filesystem::path numbered_path(std::filesystem::path const&, int number);

// The side files that are made beside a recording in its work folder and moved with it.
inline constexpr std::array<std::string_view, 1> placed_side_file_suffixes { webcam_side_file_suffix };

// Told the path chosen for a recording before anything is moved to it, and again for each
// name tried after one that was taken meanwhile.
using PlacedHook = std::function<void(std::filesystem::path const& recording)>;

// A side file written beside the recording under the name chosen for it, before the recording
// itself has that name: `write` puts the file `side_file` there unless an entry has that name,
// answering false then with nothing written (another recording that took the name meanwhile
// keeps its own). No `write`, nothing to write.
struct WriteBeside {
    std::string_view suffix;
    std::function<Result<bool>(std::filesystem::path const& side_file)> write;
};

// A recording placed, and whether its side files followed it.
struct PlacedRecording {
    std::filesystem::path path;
    // The failure of moving the webcam side file; it stays beside `made`.
    Result<void> webcam;
    // The failure of the side file that `write_beside` writes.
    Result<void> written;
};

// Moves `made`, with its webcam side file beside it, to `wanted`, or, when that name or a side
// file's name of it is taken, to the first numbered name (-2, -3, …) whose names are all free.
// The side files come first (the one moved, then the one `write_beside` writes) and the
// recording's own name last, so that a recording is never seen in the output folder before
// its side files are beside it. Each step never replaces: a name that another program takes
// meanwhile, by any of its files, sends this one on to the next, with only what this one put
// there taken back (the side file moved brought back, the written one removed), so that what
// the other put there is left alone. Across file systems a file is copied in under a hidden
// name first. Answers the path taken; a side file that cannot be put there is said in the
// answer (a moved one stays beside `made`); on failure `made` stays, with its side file.
[[nodiscard]] Result<PlacedRecording> place_recording(std::filesystem::path const& made,
    std::filesystem::path const& wanted, PlacedHook const& placed = {}, WriteBeside const& write_beside = {});

// Moves a side file made for a recording beside it, under the recording's name followed by
// `suffix`, never over a file there (the system's "file exists" error then).
[[nodiscard]] Result<void> place_side_file(std::filesystem::path const& made, std::filesystem::path const& recording,
    std::string_view suffix);

} // namespace vimlo
