#pragma once

// Which paths from the page the library commands act on. The page only ever hands in the
// paths of recordings that list_recordings or stop_recording answered; anything else is
// refused before a file is touched, so that a bad path can neither remove nor read a file
// that is not a recording, nor be taken relative to whatever folder the program runs in. The
// output folder may be shared, and anyone who can write there can put a link, a pipe or a
// folder under a recording's name: only a regular file is a recording, and a link never is,
// whatever it names.

#include "lib/app_error.h"
#include "lib/result.h"
#include "platform/regular_file.h"

#include <optional>
#include <string>

namespace vimlo {

// Whether the file name ends in ".mp4", in any letter case, after at least one character.
[[nodiscard]] bool has_recording_name(std::string const& path);

// The Message "녹화 파일이 아닙니다: {path}".
[[nodiscard]] AppError not_a_recording(std::string const& path);

// None for an absolute path with a recording's name whose entry is a regular file or nothing at
// all (a recording deleted meanwhile may still have side files); else not_a_recording: a link
// (whatever it names), a folder, a pipe, a socket or a device there is refused.
[[nodiscard]] std::optional<AppError> refuse_unless_recording(std::string const& path);

// The recording at an absolute path with a recording's name, opened for reading: a regular file,
// never followed through a link and nothing else ever opened. None when nothing has the name;
// not_a_recording for anything else under it, or for a path of another kind.
[[nodiscard]] Result<std::optional<platform::RegularFile>> open_recording(std::string const& path);

// Whether the name itself is a regular file; a link is not, whatever it names.
[[nodiscard]] bool is_plain_file(std::string const& path);

} // namespace vimlo
