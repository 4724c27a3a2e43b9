/*
 * Works on a folder through a descriptor opened once, with the *at calls taking single names
 * relative to it, so that later changes to the folder's path do not redirect them. Names are
 * checked before they reach those calls, since a slash or ".." would lead elsewhere. What has a
 * name may change between two calls, so the steps either let the kernel refuse the wrong kind of
 * entry or look again at what was opened. An entry that is already gone counts as success for the
 * removals.
 */
#include "platform/own_folder.h"

#include "platform/posix/exclusive_lock.h"
#include "platform/posix/file_copy.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vimlo::platform {

namespace {

// A name in the folder itself: never a path that leads out of it.
bool is_plain_name(std::string_view name)
{
    // A NUL has to be refused as well: c_str() would end there, and the call would act on a
    // shorter name than the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos
        && name.find('\0') == std::string_view::npos;
}

Result<std::optional<FileDescriptor>> open_folder_at(int parent, std::filesystem::path const& path)
{
    // O_NOFOLLOW concerns the last part of the path only; links earlier in it are still followed.
    int const fd = ::openat(parent, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return std::optional<FileDescriptor> {};
        // A link under the name is reported as "not a directory", the same as a file there.
        return AppError::io(errno == ELOOP ? ENOTDIR : errno);
    }
    return std::optional<FileDescriptor>(FileDescriptor(fd));
}

struct ListedName {
    std::string name;
    // True only when the listing itself says so. Some file systems give no entry type, and a
    // folder then reads as false here.
    bool folder { false };
};

// From a listing of its own: the folder's descriptor stays where it is for the other calls.
Result<std::vector<ListedName>> listing_of(int folder)
{
    // Opening "." gives a new open file with its own read position; a dup would share the position
    // with the folder's descriptor.
    int const listing_fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing_fd < 0)
        return AppError::io(errno);
    // On success the stream owns the descriptor and closedir closes it; only on failure is it
    // closed by hand.
    DIR* listing = ::fdopendir(listing_fd);
    if (!listing) {
        ::close(listing_fd);
        return AppError::io(errno);
    }
    std::vector<ListedName> names;
    // readdir answers null both at the end and on an error, so errno tells them apart and has to
    // start at 0.
    errno = 0;
    while (auto const* entry = ::readdir(listing)) {
        std::string_view const name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back({ std::string(name), entry->d_type == DT_DIR });
    }
    int const error = errno;
    ::closedir(listing);
    if (error != 0)
        return AppError::io(error);
    return names;
}

Result<void> remove_files_of(int folder)
{
    for (auto const& entry : VIMLO_TRY(listing_of(folder))) {
        if (entry.folder)
            continue;
        // EISDIR covers a folder whose type the listing did not know: it stays, like the folders
        // skipped above. ENOENT means that somebody else removed the entry first. A link is
        // removed itself, not what it leads to.
        if (::unlinkat(folder, entry.name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR)
            return AppError::io(errno);
    }
    return {};
}

} // namespace

Result<OwnFolder> OwnFolder::make(std::filesystem::path path)
{
    // mkdir answers EEXIST for whatever has the name, a link that leads nowhere included; the open
    // below then decides whether it is a folder. The mode is narrowed by the process's umask.
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        return AppError::io(errno);
    auto folder = VIMLO_TRY(open(std::move(path)));
    if (!folder)
        return AppError::io(ENOENT); // removed again since it was made
    return std::move(*folder);
}

Result<std::optional<OwnFolder>> OwnFolder::open(std::filesystem::path path)
{
    auto fd = VIMLO_TRY(open_folder_at(AT_FDCWD, path));
    if (!fd)
        return std::optional<OwnFolder> {};
    // The path is given away only here, after the open has used it.
    return std::optional<OwnFolder>(OwnFolder(std::move(path), std::move(*fd)));
}

Result<OwnFolder> OwnFolder::hold(std::filesystem::path path)
{
    // Without O_NOFOLLOW the user's links are followed, once: afterwards the descriptor keeps to
    // the folder found now, even if a link is changed. It is opened for reading, not as an O_PATH
    // handle, because flush() needs a descriptor that fsync takes.
    int const fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    return OwnFolder(std::move(path), FileDescriptor(fd));
}

Result<FolderIdentity> OwnFolder::identity() const
{
    // Asked of the descriptor and not of m_path, so the answer is about the held folder even after
    // it was renamed.
    struct stat status {};
    if (::fstat(m_folder.fd(), &status) != 0)
        return AppError::io(errno);
    return FolderIdentity { .device = static_cast<std::uint64_t>(status.st_dev), .inode = static_cast<std::uint64_t>(status.st_ino) };
}

Result<bool> OwnFolder::is_this_users() const
{
    return owned_by_this_user(m_folder);
}

std::filesystem::path OwnFolder::held_path(std::string_view name) const
{
    // With descriptor 7 and the name "take" this gives "/proc/self/fd/7/take"; without a name it
    // ends at the 7.
    auto path = m_folder.held_path();
    if (!name.empty())
        path /= name;
    return path;
}

Result<std::string> OwnFolder::read_file(std::string_view name, std::uint64_t most_bytes, Owner owner) const
{
    return read_regular_file_in(m_folder, name, most_bytes, owner);
}

Result<RegularFile> OwnFolder::open_file(std::string_view name, Owner owner) const
{
    return RegularFile::open_in(m_folder, name, owner);
}

Result<OwnFolder> OwnFolder::make_folder(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    std::string const folder_name(name);
    // An existing entry is no error yet: open_folder accepts it if it is a folder and refuses a
    // link or a file.
    if (::mkdirat(m_folder.fd(), folder_name.c_str(), 0777) != 0 && errno != EEXIST)
        return AppError::io(errno);
    auto folder = VIMLO_TRY(open_folder(name));
    if (!folder)
        return AppError::io(ENOENT); // removed again since it was made
    return std::move(*folder);
}

Result<std::optional<OwnFolder>> OwnFolder::open_folder(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    auto fd = VIMLO_TRY(open_folder_at(m_folder.fd(), std::string(name)));
    if (!fd)
        return std::optional<OwnFolder> {};
    // The joined path only records where the folder was; it was opened relative to this folder's
    // descriptor.
    return std::optional<OwnFolder>(OwnFolder(m_path / name, std::move(*fd)));
}

Result<void> OwnFolder::remove_folder(std::string_view name) const
{
    // open_folder also checks the name, so the unlinkat below can use it as it is.
    auto folder = VIMLO_TRY(open_folder(name));
    if (!folder)
        return {};
    // The files go first because AT_REMOVEDIR takes only an empty folder. A folder inside is left
    // by remove_files, so the removal then fails with the system's error, with the files already
    // gone.
    VIMLO_TRY(folder->remove_files());
    // A link put under the name since it was opened is refused here ("not a directory").
    if (::unlinkat(m_folder.fd(), std::string(name).c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return AppError::io(errno);
    return {};
}

Result<bool> OwnFolder::remove_empty_folder(std::string_view name, FolderIdentity const& which) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    std::string const folder_name(name);
    struct stat status {};
    if (::fstatat(m_folder.fd(), folder_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return false;
        return AppError::io(errno);
    }
    // Both numbers must match, since a folder on another disk can have the same inode number.
    if (!S_ISDIR(status.st_mode) || static_cast<std::uint64_t>(status.st_dev) != which.device
        || static_cast<std::uint64_t>(status.st_ino) != which.inode)
        return false;
    // A link put under the name since it was looked at is refused here ("not a directory").
    if (::unlinkat(m_folder.fd(), folder_name.c_str(), AT_REMOVEDIR) != 0) {
        // The entry went or was replaced by something else since the look above, so the answer is
        // the same as if the look had found it so. A folder that still holds entries is an error
        // instead.
        if (errno == ENOENT || errno == ENOTDIR)
            return false;
        return AppError::io(errno);
    }
    return true;
}

Result<std::optional<bool>> OwnFolder::entry_is_this_users(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    struct stat status {};
    if (::fstatat(m_folder.fd(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return std::optional<bool> {};
        return AppError::io(errno);
    }
    // The effective user is compared, the one whose rights the process uses for files.
    return std::optional<bool>(status.st_uid == ::geteuid());
}

Result<FileDescriptor> OwnFolder::lock_file(std::string_view name, LockFile opening) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    // Never waits on a pipe put under the name, never follows a link there; a device is never
    // opened as only a regular file is looked for first.
    std::string const file_name(name);
    struct stat seen {};
    if (::fstatat(m_folder.fd(), file_name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0) {
        // These two answers keep a link apart from other wrong kinds: ELOOP for the link, ENXIO
        // for a folder, pipe, socket or device.
        if (S_ISLNK(seen.st_mode))
            return AppError::io(ELOOP);
        if (!S_ISREG(seen.st_mode))
            return AppError::io(ENXIO);
    } else if (errno != ENOENT) {
        // Only a missing entry may go on to be created; when the look itself fails, nothing is
        // opened.
        return AppError::io(errno);
    }
    // With O_EXCL an existing file fails with EEXIST, also one made since the look above; without
    // it the existing file is opened and its contents are kept.
    int const creation = opening == LockFile::MustBeNew ? O_CREAT | O_EXCL : O_CREAT;
    int const fd = ::openat(m_folder.fd(), file_name.c_str(), creation | O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor lock(fd);
    // The look above was at a name, this one is at the file actually opened, so a swap in between
    // cannot get another kind of file locked.
    struct stat status {};
    if (::fstat(lock.fd(), &status) != 0)
        return AppError::io(errno);
    if (!S_ISREG(status.st_mode))
        return AppError::io(ENXIO); // put under the name between the look and the open
    return locked_without_waiting(std::move(lock));
}

Result<std::vector<std::string>> OwnFolder::names() const
{
    std::vector<std::string> names;
    // The names come in the order the system lists them, which is not sorted.
    for (auto& entry : VIMLO_TRY(listing_of(m_folder.fd())))
        names.push_back(std::move(entry.name));
    return names;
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
    // A folder or a link under the name answers none, not an error, unlike in open_folder.
    if (!S_ISREG(status.st_mode))
        return std::optional<FileIdentity> {};
    return std::optional<FileIdentity>(
        FileIdentity { .inode = static_cast<std::uint64_t>(status.st_ino), .size_bytes = static_cast<std::uint64_t>(status.st_size) });
}

std::optional<FileFacts> OwnFolder::facts_of(std::string_view name) const
{
    return entry_facts_in(m_folder, name);
}

bool OwnFolder::has_entry(std::string_view name) const
{
    // A name that cannot be used here counts as taken, so a caller looking for a free name does
    // not settle on it.
    if (!is_plain_name(name))
        return true;
    struct stat status {};
    // Only ENOENT shows that the name is free. With EACCES, for example, the answer is true.
    return ::fstatat(m_folder.fd(), std::string(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

Result<void> OwnFolder::copy_in(OwnFolder const& from, std::string_view from_name, std::string_view name) const
{
    if (!is_plain_name(from_name) || !is_plain_name(name))
        return AppError::io(EINVAL);
    // Never waits on a pipe put under the name, never follows a link there.
    int const source_fd
        = ::openat(from.m_folder.fd(), std::string(from_name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A link gets the same error as the other entries that are not regular files, checked below.
    if (source_fd < 0)
        return AppError::io(errno == ELOOP ? EINVAL : errno);
    FileDescriptor const source(source_fd);
    struct stat status {};
    if (::fstat(source.fd(), &status) != 0)
        return AppError::io(errno);
    // The source is opened and checked before the target is made, so a bad source leaves no new
    // file behind.
    if (!S_ISREG(status.st_mode))
        return AppError::io(EINVAL);
    std::string const file_name(name);
    // O_EXCL ensures that the file is this call's own, which is what lets the clean-up below
    // unlink it without removing somebody else's.
    int const fd = ::openat(m_folder.fd(), file_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor target(fd);
    auto const copied = [&]() -> Result<void> {
        auto const bytes = VIMLO_TRY(copy_contents(source.fd(), target));
        // If fstat said 1000 bytes and only 900 could be copied, the copy is not whole and is
        // removed.
        if (bytes != static_cast<std::uint64_t>(status.st_size))
            return AppError::io(EIO); // the source changed its length while it was copied
        if (::fsync(target.fd()) != 0)
            return AppError::io(errno);
        // Closing can still report a failed write, so its result counts as part of the copy.
        return target.close_reporting();
    }();
    if (copied.is_error()) {
        // After a failed close_reporting the descriptor is already -1, and this does nothing.
        target.close();
        ::unlinkat(m_folder.fd(), file_name.c_str(), 0);
    }
    return copied;
}

Result<bool> OwnFolder::move_to(std::string_view name, OwnFolder const& into, std::string_view new_name) const
{
    if (!is_plain_name(name) || !is_plain_name(new_name))
        return AppError::io(EINVAL);
    // RENAME_NOREPLACE makes the check and the rename one step, so an entry made at the last
    // moment is not overwritten. Folders on different file systems give the system's error, as a
    // rename cannot copy.
    if (::renameat2(m_folder.fd(), std::string(name).c_str(), into.m_folder.fd(), std::string(new_name).c_str(), RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return AppError::io(errno);
}

Result<void> OwnFolder::remove(std::string_view name) const
{
    if (!is_plain_name(name))
        return AppError::io(EINVAL);
    // Without AT_REMOVEDIR a folder is refused with the system's error and stays; a link is
    // removed itself.
    if (::unlinkat(m_folder.fd(), std::string(name).c_str(), 0) != 0 && errno != ENOENT)
        return AppError::io(errno);
    return {};
}

Result<void> OwnFolder::remove_files() const
{
    return remove_files_of(m_folder.fd());
}

Result<void> OwnFolder::flush() const
{
    // A sync of the folder is what brings names given or taken in it to the disk; syncing a file
    // is only sure to bring the file's own contents.
    if (::fsync(m_folder.fd()) != 0)
        return AppError::io(errno);
    return {};
}

Result<void> remove_own_folder(std::filesystem::path const& path)
{
    auto folder = VIMLO_TRY(OwnFolder::open(path));
    if (!folder)
        return {};
    // The files are removed through the descriptor, but the folder itself by its path, so rmdir
    // acts on whatever folder has the name then, and only if it is empty.
    VIMLO_TRY(folder->remove_files());
    // A link put under the name since it was opened is refused here ("not a directory").
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT)
        return AppError::io(errno);
    return {};
}

} // namespace vimlo::platform
