#include "platform/regular_file.h"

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

} // namespace vimlo::platform
