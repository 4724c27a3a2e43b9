#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo::platform {

Result<Entry> entry_at(std::filesystem::path const& path)
{
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return Entry {};
        return AppError::io(errno);
    }
    if (S_ISREG(status.st_mode))
        return Entry { EntryKind::RegularFile, static_cast<std::uint64_t>(status.st_size) };
    if (S_ISLNK(status.st_mode))
        return Entry { EntryKind::Link, 0 };
    if (S_ISDIR(status.st_mode))
        return Entry { EntryKind::Folder, 0 };
    return Entry { EntryKind::Other, 0 };
}

Result<RegularFile> RegularFile::open(std::filesystem::path const& path, Links links)
{
    // A name that must not be a link is looked at before it is opened, as open_in does, so that
    // a device or a pipe under it is never opened at all.
    if (links == Links::Refuse)
        return open_at(AT_FDCWD, path.c_str(), Owner::Anyone);
    // Without a writer on its other end a pipe would hold the open; the flag lets it through
    // at once, to be refused below, and means nothing to a regular file.
    int const flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    int const fd = ::open(path.c_str(), flags);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return AppError::io(errno);
    if (S_ISDIR(status.st_mode))
        return AppError::io(EISDIR);
    if (!S_ISREG(status.st_mode))
        return AppError::io(ENXIO); // "No such device or address": a pipe, a socket or a device
    return RegularFile(std::move(file), static_cast<std::uint64_t>(status.st_size));
}

Result<std::string> RegularFile::read_at(std::uint64_t offset, std::size_t length) const
{
    std::string bytes(length, '\0');
    std::size_t filled = 0;
    while (filled < length) {
        ssize_t const count = ::pread(m_file.fd(), bytes.data() + filled, length - filled, static_cast<off_t>(offset + filled));
        if (count == 0)
            break;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return AppError::io(errno);
        }
        filled += static_cast<std::size_t>(count);
    }
    bytes.resize(filled);
    return bytes;
}

std::filesystem::path RegularFile::held_path() const
{
    return m_file.held_path();
}

Result<std::string> RegularFile::read_whole(std::uint64_t most_bytes) const
{
    if (m_size_bytes > most_bytes)
        return AppError::io(EFBIG);
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(m_size_bytes));
    for (;;) {
        // One byte past the bound tells a file that grew past it from one that ends at it.
        auto const room = most_bytes - bytes.size() + 1;
        auto const piece = VIMLO_TRY(read_at(bytes.size(), static_cast<std::size_t>(std::min<std::uint64_t>(room, 1 << 20))));
        if (piece.empty())
            return bytes;
        bytes += piece;
        if (bytes.size() > most_bytes)
            return AppError::io(EFBIG);
    }
}

Result<RegularFile> RegularFile::open_at(int folder, char const* name, Owner owner)
{
    // Looked at first, so that nothing but a regular file is ever opened: opening a device may
    // do something, and a pipe may hold the open.
    struct stat seen {};
    if (::fstatat(folder, name, &seen, AT_SYMLINK_NOFOLLOW) != 0)
        return AppError::io(errno);
    if (S_ISLNK(seen.st_mode))
        return AppError::io(ELOOP);
    if (S_ISDIR(seen.st_mode))
        return AppError::io(EISDIR);
    if (!S_ISREG(seen.st_mode))
        return AppError::io(ENXIO);
    int const fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor file(fd);
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return AppError::io(errno);
    // Another entry put under the name between the look and the open.
    if (!S_ISREG(status.st_mode) || status.st_ino != seen.st_ino || status.st_dev != seen.st_dev)
        return AppError::io(ENXIO);
    if (owner == Owner::ThisUser && status.st_uid != ::geteuid())
        return AppError::io(EPERM);
    return RegularFile(std::move(file), static_cast<std::uint64_t>(status.st_size));
}

namespace {

bool is_plain_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace

Result<RegularFile> RegularFile::open_in(FileDescriptor const& folder, std::string_view name, Owner owner)
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    return open_at(folder.fd(), std::string(name).c_str(), owner);
}

Result<std::string> read_regular_file(std::filesystem::path const& path, std::uint64_t most_bytes, Owner owner)
{
    return VIMLO_TRY(RegularFile::open_at(AT_FDCWD, path.c_str(), owner)).read_whole(most_bytes);
}

Result<std::string> read_regular_file_in(FileDescriptor const& folder, std::string_view name, std::uint64_t most_bytes,
    Owner owner)
{
    return VIMLO_TRY(RegularFile::open_in(folder, name, owner)).read_whole(most_bytes);
}

Result<bool> owned_by_this_user(FileDescriptor const& file)
{
    struct stat status {};
    if (::fstat(file.fd(), &status) != 0)
        return AppError::io(errno);
    return status.st_uid == ::geteuid();
}

} // namespace vimlo::platform
