#include "recorder/session_folder.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vimlo {

namespace {

constexpr char const* lock_name = "session.lock";

Result<platform::FileDescriptor> open_lock(std::filesystem::path const& folder, int flags)
{
    int const fd = ::open((folder / lock_name).c_str(), flags | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    return platform::FileDescriptor(fd);
}

bool try_lock(platform::FileDescriptor const& lock)
{
    int result = 0;
    do {
        result = ::flock(lock.fd(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

} // namespace

Result<SessionFolder> create_session_folder(std::filesystem::path const& output_dir, std::string_view stamp)
{
    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error)
        return AppError::io(error.value());

    std::string staging = (output_dir / ".vimlo-starting-XXXXXX").string();
    if (!::mkdtemp(staging.data()))
        return AppError::io(errno);
    auto const undo = [&] {
        std::error_code ignored;
        std::filesystem::remove_all(staging, ignored);
    };
    auto lock = open_lock(staging, O_CREAT | O_EXCL);
    if (lock.is_error()) {
        undo();
        return lock.release_error();
    }
    if (!try_lock(lock.value())) {
        int const failure = errno;
        undo();
        return AppError::io(failure);
    }
    for (int number = 1;; ++number) {
        auto const name = number == 1 ? fmt::format("{}{}", session_folder_prefix, stamp)
                                       : fmt::format("{}{}-{}", session_folder_prefix, stamp, number);
        auto const path = output_dir / name;
        // Never onto an existing folder: an earlier session of the same second keeps its own.
        if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return SessionFolder { path, lock.release_value() };
        if (errno != EEXIST || number >= 1000) {
            int const failure = errno;
            undo();
            return AppError::io(failure);
        }
    }
}

std::optional<platform::FileDescriptor> take_abandoned_folder(std::filesystem::path const& folder)
{
    // A folder of an older build gets its lock file now, so that two programs starting at
    // once do not both take it.
    auto lock = open_lock(folder, O_CREAT);
    if (lock.is_error() || !try_lock(lock.value()))
        return std::nullopt;
    return lock.release_value();
}

} // namespace vimlo
