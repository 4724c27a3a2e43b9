/*
 * Decides whether a path may be treated as a recording, first by its text and then by the entry
 * found there. Opening goes through the same check, but the open itself has the last word, since
 * the entry can change in between. An entry that has gone is answered as an empty value, and other
 * failures as a refusal.
 */
#include "library/recording_path.h"

#include <filesystem>
#include <fmt/format.h>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

bool has_recording_name(std::string const& path)
{
    auto const name = fs::path(path).filename().string();
    // Also keeps size() - 4 below from wrapping around on a shorter name.
    if (name.size() <= 4)
        return false;
    auto const extension = name.substr(name.size() - 4);
    // Setting bit 0x20 lowers an ASCII letter: "M" 0x4d becomes 0x6d.
    return extension[0] == '.' && (extension[1] | 0x20) == 'm' && (extension[2] | 0x20) == 'p' && extension[3] == '4';
}

AppError not_a_recording(std::string const& path)
{
    return AppError::message(fmt::format("녹화 파일이 아닙니다: {}", path));
}

bool is_plain_file(std::string const& path)
{
    auto const entry = platform::entry_at(path);
    // A lookup that fails counts as not plain.
    return entry.is_ok() && entry.value().kind == platform::EntryKind::RegularFile;
}

std::optional<AppError> refuse_unless_recording(std::string const& path)
{
    if (!fs::path(path).is_absolute() || !has_recording_name(path))
        return not_a_recording(path);
    auto const entry = platform::entry_at(path);
    if (entry.is_ok() && (entry.value().kind == platform::EntryKind::Missing || entry.value().kind == platform::EntryKind::RegularFile))
        return std::nullopt;
    return not_a_recording(path);
}

Result<std::optional<platform::RegularFile>> open_recording(std::string const& path)
{
    // Comes before the open, so that a relative path or another name is never opened.
    if (auto refused = refuse_unless_recording(path))
        return *refused;
    auto opened = platform::RegularFile::open(path, platform::Links::Refuse);
    if (opened.is_ok())
        return std::optional<platform::RegularFile>(opened.release_value());
    // Gone since it was looked at, or put in its place meanwhile by something else.
    if (opened.error() == AppError::io(std::errc::no_such_file_or_directory))
        return std::optional<platform::RegularFile> {};
    return not_a_recording(path);
}

} // namespace vimlo
