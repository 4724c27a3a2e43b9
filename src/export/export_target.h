#pragma once

// Which output paths an export may write. The page always asks for a new file beside the
// recording ("{stem}-export.{format}"), so an output that is not absolute, that is a folder
// or another kind of entry, or that would replace a file other than a video or an image
// sequence of the export's own kinds is refused before anything is written.

#include "lib/app_error.h"
#include "lib/result.h"
#include "platform/regular_file.h"

#include <optional>
#include <string>

namespace vimlo {

// Whether the name's extension (any case) is one of a video, a GIF or a WebM file.
[[nodiscard]] bool has_video_extension(std::string const& path);

// None when the export may write `out_path`: an absolute path where nothing is, or where a
// regular file with a video extension is. Else the Message "내보낼 위치가 올바르지 않습니다: {}"
// (relative, a folder, a link or a device) or "동영상이나 GIF가 아닌 파일은 덮어쓸 수 없습니다: {}".
[[nodiscard]] std::optional<AppError> refuse_export_target(std::string const& out_path);

// The export's input, opened for reading: a regular file, never followed through a link. The
// Message "원본 파일을 찾을 수 없습니다." when nothing has its name, else
// "원본이 일반 파일이 아닙니다: {input}" for a link (whatever it names: a recording is never a
// link, and one under a recording's name may lead to any file of the user's), a folder, a pipe,
// a socket or a device, none of which is ever opened.
[[nodiscard]] Result<platform::RegularFile> open_export_source(std::string const& input);

// None when the export may read `input` and write `out_path` from it: the input is a regular
// file and not a link, and the output is neither that file nor its webcam side file, compared
// as files whatever the paths' spelling. Else the Message "원본이 일반 파일이 아닙니다: {input}"
// or "원본 파일 위에는 내보낼 수 없습니다: {out_path}".
[[nodiscard]] std::optional<AppError> refuse_export_source(std::string const& input, std::string const& out_path);

// The recording's webcam side file, which an export with the webcam bubble reads, opened without
// following a link: none when nothing has its name, and none for a link, a folder, a pipe, a
// socket or a device there, which the program never makes and which may lead to any video of the
// user's: the export goes on without the bubble, as for a recording that has no webcam.
[[nodiscard]] std::optional<platform::RegularFile> open_webcam_side_file(std::string const& input);

} // namespace vimlo
