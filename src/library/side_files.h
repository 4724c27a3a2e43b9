#pragma once

// The files named after a recording, beside it in its folder: its full name followed by a
// suffix. The library lists and deletes them with it; a take's placing puts them there.

#include <array>
#include <filesystem>
#include <string_view>

namespace vimlo {

inline constexpr std::string_view webcam_side_file_suffix = ".webcam.mp4";
inline constexpr std::string_view cursor_side_file_suffix = ".cursor.json";
inline constexpr std::string_view thumbnail_side_file_suffix = ".thumb.jpg";
inline constexpr std::array<std::string_view, 3> recording_side_file_suffixes { webcam_side_file_suffix,
    cursor_side_file_suffix, thumbnail_side_file_suffix };
// Those a take's placing puts beside its recording, in the order they go (the library makes the
// thumbnail); the only suffixes a placing's record may name.
inline constexpr std::array<std::string_view, 2> placed_side_file_suffixes { webcam_side_file_suffix,
    cursor_side_file_suffix };

// The recording's side file of that suffix: its full path with the suffix appended.
[[nodiscard]] std::filesystem::path side_file_of(std::filesystem::path const& recording, std::string_view suffix);

} // namespace vimlo
