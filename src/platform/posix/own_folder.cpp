#include "platform/own_folder.h"

#include "platform/posix/file_copy.h"
#include "platform/regular_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vimlo::platform {

namespace {

// A name in the folder itself: never a path that leads out of it.
bool is_plain_name(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

} // namespace

Result<OwnFolder> OwnFolder::make(std::filesystem::path path)
{
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return AppError::io(errno);
    auto folder = VIMLO_TRY(open(std::move(path)));
    if (!folder)
        return AppError::io(ENOENT); // removed again since it was made
    return std::move(*folder);
}

Result<std::optional<OwnFolder>> OwnFolder::open(std::filesystem::path path)
{
    int const fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<OwnFolder> {};
        return AppError::io(errno == ELOOP ? ENOTDIR : errno);
    }
    return std::optional<OwnFolder>(OwnFolder(std::move(path), FileDescriptor(fd)));
}

Result<std::optional<FileIdentity>> OwnFolder::identity_of(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    struct stat status {};
    if (::fstatat(m_folder.fd(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::optional<FileIdentity> {};
        return AppError::io(errno);
    }
    if (!S_ISREG(status.st_mode))
        return std::optional<FileIdentity> {};
    return std::optional<FileIdentity>(
        FileIdentity { .inode = static_cast<std::uint64_t>(status.st_ino), .size_bytes = static_cast<std::uint64_t>(status.st_size) });
}

Result<void> OwnFolder::copy_in(std::filesystem::path const& from, std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    auto const source = VIMLO_TRY(RegularFile::open(from, Links::Refuse));
    std::string const file_name(name);
    int const fd = ::openat(m_folder.fd(), file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor target(fd);
    auto const copied = [&]() -> Result<void> {
        auto const bytes = VIMLO_TRY(copy_contents(source.descriptor().fd(), target));
        if (bytes != source.size_bytes())
            return AppError::io(EIO); // the source changed its length while it was copied
        if (::fsync(target.fd()) != 0)
            return AppError::io(errno);
        return target.close_reporting();
    }();
    if (copied.is_error()) {
        target.close();
        ::unlinkat(m_folder.fd(), file_name.c_str(), 0);
    }
    return copied;
}

Result<bool> OwnFolder::move_out(std::string_view name, std::filesystem::path const& to) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    if (::renameat2(m_folder.fd(), std::string(name).c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return AppError::io(errno);
}

Result<bool> OwnFolder::move_in(std::filesystem::path const& from, std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    if (::renameat2(AT_FDCWD, from.c_str(), m_folder.fd(), std::string(name).c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return AppError::io(errno);
}

Result<void> OwnFolder::remove(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    if (::unlinkat(m_folder.fd(), std::string(name).c_str(), 0) != 0 && errno != ENOENT)
        return AppError::io(errno);
    return {};
}

Result<void> OwnFolder::remove_files() const
{
    // A listing of its own: the folder's descriptor stays where it is for the other calls.
    int const listing_fd = ::openat(m_folder.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0)
        return AppError::io(errno);
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return AppError::io(errno);
    }
    std::vector<std::string> names;
    while (auto const* entry = ::readdir(listing)) {
        std::string_view const name = entry->d_name;
        if (name != "." && name != ".." && entry->d_type != DT_DIR)
            names.emplace_back(name);
    }
    ::closedir(listing);
    for (auto const& name : names) {
        if (::unlinkat(m_folder.fd(), name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR)
            return AppError::io(errno);
    }
    return {};
}

Result<void> OwnFolder::flush() const
{
    if (::fsync(m_folder.fd()) != 0)
        return AppError::io(errno);
    return {};
}

Result<void> remove_own_folder(std::filesystem::path const& path)
{
    auto folder = VIMLO_TRY(OwnFolder::open(path));
    if (!folder)
        return {};
    VIMLO_TRY(folder->remove_files());
    // A link put under the name since it was opened is refused here ("not a directory").
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return AppError::io(errno);
    return {};
}

} // namespace vimlo::platform
