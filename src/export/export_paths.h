#pragma once

// Names of the files that an export reads and writes beside its input and output.

#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo {

// The path with its extension replaced, or the extension appended when it has none:
// clip-export.gif with "processed.mp4" gives clip-export.processed.mp4.
[[nodiscard]] std::filesystem::path path_with_extension(std::filesystem::path const&, std::string_view extension);

// The recording's webcam side file, "{recording}.webcam.mp4".
[[nodiscard]] std::filesystem::path webcam_side_path(std::filesystem::path const& recording);

// Whether the file's metadata can be read, which is how the export tells that a file exists.
[[nodiscard]] bool metadata_readable(std::filesystem::path const&);

} // namespace vimlo
