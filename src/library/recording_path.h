#pragma once

// Which paths from the page the library commands act on. The page only ever hands in the
// paths of recordings that list_recordings or stop_recording answered; anything else is
// refused before a file is touched, so that a bad path can neither remove nor read a file
// that is not a recording, nor be taken relative to whatever folder the program runs in.

#include "lib/app_error.h"

#include <optional>
#include <string>

namespace vimlo {

// Whether the file name ends in ".mp4", in any letter case, after at least one character.
[[nodiscard]] bool has_recording_name(std::string const& path);

// None for an absolute path with a recording's name that is a regular file or nothing at
// all (a recording deleted meanwhile may still have side files); else the Message
// "녹화 파일이 아닙니다: {path}".
[[nodiscard]] std::optional<AppError> refuse_unless_recording(std::string const& path);

// Whether the path (links followed) is a regular file.
[[nodiscard]] bool is_regular_file(std::string const& path);

} // namespace vimlo
