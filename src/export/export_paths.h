#pragma once

// Names of the files that an export reads and writes beside its input and output.

#include "lib/result.h"
#include "platform/temporary_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo {

// A file of the export's own beside its output (the render's intermediate, the GIF's palette,
// the render's images), named ".{output's stem}.{six letters or digits}.{role}": hidden, named
// for the output it serves (".clip-export.Ab3xY9.palette.png" for clip-export.gif), and made
// exclusively, so that it never takes the place of a file or opens a link that is there. It
// is removed when it goes.
[[nodiscard]] Result<platform::TemporaryFile> own_file_beside(std::filesystem::path const& output, std::string_view role);

// The file an export writes before it is moved over the output, ".{stem}.{letters}.partial"
// followed by the output's extension, from which ffmpeg chooses the format.
[[nodiscard]] Result<platform::TemporaryFile> partial_output(std::filesystem::path const& output);

// The recording's webcam side file, "{recording}.webcam.mp4".
[[nodiscard]] std::filesystem::path webcam_side_path(std::filesystem::path const& recording);

// Whether the file's metadata can be read, which is how the export tells that a file exists.
[[nodiscard]] bool metadata_readable(std::filesystem::path const&);

} // namespace vimlo
