#pragma once

// Joining segments without re-encoding and moving the MP4 index to the front.

#include "lib/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// Whether an ffmpeg output was produced: the file exists and holds more than 1024 bytes.
bool is_usable_output(std::filesystem::path const&);

// The concat demuxer's list for these files, each named as given: one "file '…'" line each,
// in order, apostrophes escaped.
std::string concat_list_text(std::vector<std::filesystem::path> const& segments);

// How the list at `list` names the segments: relative to the list's own folder, so that a line
// break, a quote, "%" or a great length in the folders' names never reach the list; by their
// absolute paths when the list's own path holds "?" or "#", which ffmpeg would take for the
// end of the folder that relative names are read from. None when a name would still need a
// line break, which no list line can hold.
std::optional<std::vector<std::filesystem::path>> concat_list_names(std::vector<std::filesystem::path> const& segments,
    std::filesystem::path const& list);

// The concat run's arguments over the list the program wrote: the list read as a concat script and
// each file it names as a segment (MP4) or, nested, as such a list, through the file protocol
// alone, so that a file among them that is something else (a playlist naming files elsewhere)
// is one it cannot open. An entry that cannot be opened ends the input there.
std::vector<std::string> concat_arguments(std::filesystem::path const& list, std::filesystem::path const& output);

// The remux's arguments: the input read as MP4 alone, copied with its index moved to the front.
std::vector<std::string> faststart_arguments(std::filesystem::path const& input, std::filesystem::path const& output);

// Joins the segments (two or more) into the output through a list beside it, named as the
// output with the extension "concat.txt". The list is removed after the run, and stays only
// when ffmpeg cannot be started.
[[nodiscard]] Result<void> concat_segments(std::vector<std::filesystem::path> const& segments,
    std::filesystem::path const& output);

// Copies the input into the output with the index before the media data. An output that the
// run leaves behind when it fails is removed.
[[nodiscard]] Result<void> faststart_remux(std::filesystem::path const& input, std::filesystem::path const& output);

} // namespace vimlo
