#include "recorder/session_folder.h"

#include "platform/file_io.h"

#include <fmt/format.h>

#include <system_error>

namespace vimlo {

namespace {

constexpr char const* lock_name = "session.lock";

} // namespace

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

std::optional<platform::FileDescriptor> take_abandoned_folder(std::filesystem::path const& folder)
{
    // A folder of an older build gets its lock file now, so that two programs starting at
    // once do not both take it.
    auto lock = platform::lock_file(folder / lock_name, platform::LockFile::MayExist);
    if (lock.is_error())
        return std::nullopt;
    return lock.release_value();
}

} // namespace vimlo
