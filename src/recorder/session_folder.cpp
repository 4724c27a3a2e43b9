#include "recorder/session_folder.h"

#include "platform/file_io.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

namespace vimlo {

namespace {

constexpr char const* lock_name = "session.lock";

// The index N of "{prefix}N.mp4".
std::optional<std::uint64_t> segment_index(std::string_view name, std::string_view prefix)
{
    constexpr std::string_view extension = ".mp4";
    if (!name.starts_with(prefix) || !name.ends_with(extension) || name.size() < prefix.size() + extension.size())
        return std::nullopt;
    auto const digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
        return std::nullopt;
    return std::stoull(std::string(digits));
}

} // namespace

std::vector<std::filesystem::path> segment_files_in(platform::OwnFolder const& folder, std::string_view prefix)
{
    std::vector<std::pair<std::uint64_t, std::string>> found;
    auto const names = folder.names();
    if (names.is_error())
        return {};
    for (auto const& name : names.value()) {
        auto const index = segment_index(name, prefix);
        if (!index)
            continue;
        // A link is never a segment of the session's: it would make a recording of another file
        // of the user's, in a folder that others may read.
        auto const regular = folder.identity_of(name);
        if (regular.is_ok() && regular.value())
            found.emplace_back(*index, name);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto const& [index, name] : found)
        paths.push_back(folder.held_path(name));
    return paths;
}

Result<SessionFolder> create_session_folder(std::filesystem::path const& output_dir, std::string_view stamp)
{
    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error)
        return AppError::io(error.value());

    auto const staging = VIMLO_TRY(platform::create_unique_folder(output_dir, ".vimlo-starting-"));
    auto const undo = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    };
    auto lock = platform::lock_file(staging / lock_name, platform::LockFile::MustBeNew);
    if (lock.is_error()) {
        undo();
        return lock.release_error();
    }
    for (int number = 1;; ++number) {
        auto const name = number == 1 ? fmt::format("{}{}", session_folder_prefix, stamp)
                                       : fmt::format("{}{}-{}", session_folder_prefix, stamp, number);
        auto const path = output_dir / name;
        // Never onto an existing folder: an earlier session of the same second keeps its own.
        auto const renamed = platform::rename_unless_taken(staging, path);
        if (renamed.is_ok() && renamed.value())
            return SessionFolder { path, lock.release_value() };
        if (renamed.is_error() || number >= 1000) {
            undo();
            if (renamed.is_error())
                return renamed.error();
            return AppError::io(static_cast<int>(std::errc::file_exists));
        }
    }
}

std::optional<platform::FileDescriptor> take_abandoned_folder(platform::OwnFolder const& folder)
{
    // A folder of an older build gets its lock file now, so that two programs starting at
    // once do not both take it.
    auto lock = folder.lock_file(lock_name, platform::LockFile::MayExist);
    if (lock.is_error())
        return std::nullopt;
    return lock.release_value();
}

} // namespace vimlo
