/*
 * Turns the system's stat answers into the program's own facts and identities. The calls differ in
 * what they look at: file_facts and folder_identity follow a link at the end of the path,
 * entry_facts_in and regular_file_identity look at the link itself, and file_identity asks an open
 * descriptor.
 */
#include "platform/file_facts.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace vimlo::platform {

namespace {

std::uint64_t milliseconds_since_epoch(struct timespec const& time)
{
    // A time before 1970 would wrap to a huge unsigned number, so it counts as 0; 1 s and
    // 500'000'000 ns give 1500.
    if (time.tv_sec < 0)
        return 0;
    return static_cast<std::uint64_t>(time.tv_sec) * 1000 + static_cast<std::uint64_t>(time.tv_nsec) / 1'000'000;
}

FileFacts facts_of(struct stat const& status)
{
    return FileFacts {
        .size_bytes = static_cast<std::uint64_t>(status.st_size),
        .modified_ms = milliseconds_since_epoch(status.st_mtim),
        .regular = S_ISREG(status.st_mode),
    };
}

} // namespace

std::optional<FileFacts> file_facts(std::filesystem::path const& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return facts_of(status);
}

std::optional<FileFacts> entry_facts_in(FileDescriptor const& folder, std::string_view name)
{
    // Only a name directly in the folder is looked up; a NUL would cut the name short in c_str()
    // and ask about another entry.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos
        || name.find('\0') != std::string_view::npos)
        return std::nullopt;
    struct stat status {};
    if (::fstatat(folder.fd(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return facts_of(status);
}

Result<std::optional<FileIdentity>> regular_file_identity(std::filesystem::path const& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        // ENOTDIR means that a file stands where the path needs a folder, so nothing can have the
        // name.
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<FileIdentity> {};
        return AppError::io(errno);
    }
    if (!S_ISREG(status.st_mode))
        return std::optional<FileIdentity> {};
    return std::optional<FileIdentity>(FileIdentity {
        .inode = static_cast<std::uint64_t>(status.st_ino),
        .size_bytes = static_cast<std::uint64_t>(status.st_size),
    });
}

Result<FileIdentity> file_identity(FileDescriptor const& file)
{
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return AppError::io(errno);
    return FileIdentity { .inode = static_cast<std::uint64_t>(status.st_ino), .size_bytes = static_cast<std::uint64_t>(status.st_size) };
}

Result<FolderIdentity> folder_identity(std::filesystem::path const& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return AppError::io(errno);
    if (!S_ISDIR(status.st_mode))
        return AppError::io(ENOTDIR);
    // Inode numbers are unique only within one file system, so the device belongs to the identity.
    return FolderIdentity { .device = static_cast<std::uint64_t>(status.st_dev), .inode = static_cast<std::uint64_t>(status.st_ino) };
}

} // namespace vimlo::platform
