/*
 * Decides whether an export may write to its output path and opens the files it reads. The export
 * flow first checks the output path alone, then opens the recording, then compares the output with
 * the recording and its webcam side file, and last opens that side file if it is wanted. A refusal
 * is an AppError, while an empty optional lets the export go on.
 */
#include "export/export_target.h"

#include "export/export_paths.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fmt/format.h>
#include <string_view>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

bool has_video_extension(std::string const& path)
{
    static constexpr std::array<std::string_view, 8> video_extensions { ".mp4", ".m4v", ".mov", ".mkv", ".avi", ".webm", ".gif", ".wmv" };
    std::string extension = fs::path(path).extension().string();
    // Lowers ASCII letters only, whatever the locale: 'M' (0x4D) becomes 'm' (0x6D), so ".MP4"
    // matches ".mp4". Only the last extension counts, so "a.mp4.txt" does not match.
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : static_cast<char>(c); });
    return std::find(video_extensions.begin(), video_extensions.end(), extension) != video_extensions.end();
}

std::optional<AppError> refuse_export_target(std::string const& out_path)
{
    auto bad_place = [&] { return AppError::message(fmt::format("내보낼 위치가 올바르지 않습니다: {}", out_path)); };
    if (!fs::path(out_path).is_absolute() || !fs::path(out_path).has_filename())
        return bad_place();
    std::error_code error;
    // symlink_status looks at the entry itself, so a link is seen as a link and not as the file it
    // leads to.
    auto const type = fs::symlink_status(out_path, error).type();
    if (type == fs::file_type::not_found)
        return std::nullopt;
    if (type != fs::file_type::regular)
        return bad_place(); // a folder, a link, a device, or an entry that cannot be looked at
    // Asked only when a file would be overwritten; a new name may have any extension.
    if (!has_video_extension(out_path))
        return AppError::message(fmt::format("동영상이나 GIF가 아닌 파일은 덮어쓸 수 없습니다: {}", out_path));
    return std::nullopt;
}

namespace {

AppError not_a_regular_file(std::string const& path)
{
    return AppError::message(fmt::format("원본이 일반 파일이 아닙니다: {}", path));
}

// The regular file at the path, opened without following a link; none when nothing has the
// name or it cannot be looked at, not_a_regular_file for anything else.
Result<std::optional<platform::RegularFile>> open_plain_file(std::string const& path)
{
    auto const entry = platform::entry_at(path);
    if (entry.is_error() || entry.value().kind == platform::EntryKind::Missing)
        return std::optional<platform::RegularFile> {};
    if (entry.value().kind != platform::EntryKind::RegularFile)
        return not_a_regular_file(path);
    // The entry can change after the look above, so the open refuses links itself. A file gone by
    // now counts as missing, like one that was never there.
    auto opened = platform::RegularFile::open(path, platform::Links::Refuse);
    if (opened.is_ok())
        return std::optional<platform::RegularFile>(opened.release_value());
    if (opened.error() == AppError::io(std::errc::no_such_file_or_directory))
        return std::optional<platform::RegularFile> {};
    return not_a_regular_file(path); // put in its place since it was looked at
}

} // namespace

Result<platform::RegularFile> open_export_source(std::string const& input)
{
    auto opened = VIMLO_TRY(open_plain_file(input));
    if (!opened)
        return AppError::message("원본 파일을 찾을 수 없습니다.");
    return std::move(*opened);
}

std::optional<AppError> refuse_export_source(std::string const& input, std::string const& out_path)
{
    std::error_code error;
    if (fs::symlink_status(input, error).type() != fs::file_type::regular)
        return not_a_regular_file(input);
    for (auto const& read : { fs::path(input), webcam_side_path(input) }) {
        // Compares the files' identity, not their spelling, so another path or a hard link to the
        // same file is caught. When the output does not exist yet, the call gives false and the
        // error is left unread.
        if (fs::equivalent(read, out_path, error))
            return AppError::message(fmt::format("원본 파일 위에는 내보낼 수 없습니다: {}", out_path));
    }
    return std::nullopt;
}

// A side file that is missing or not a regular file gives none, so the export goes on without a
// webcam instead of failing.
std::optional<platform::RegularFile> open_webcam_side_file(std::string const& input)
{
    auto opened = open_plain_file(webcam_side_path(input).string());
    if (opened.is_error())
        return std::nullopt;
    return opened.release_value();
}

} // namespace vimlo
