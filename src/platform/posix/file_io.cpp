#include "platform/file_io.h"

#include "platform/posix/exclusive_lock.h"
#include "platform/posix/file_copy.h"
#include "platform/regular_file.h"
#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo::platform {

Result<std::string> read_whole_file(std::filesystem::path const& path)
{
    // Without a writer on its other end, a pipe in the file's place reads as empty instead of
    // blocking; a regular file ignores the flag.
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    return FileDescriptor(fd).read_to_end();
}

Result<StreamFile> open_stream_file(std::filesystem::path const& path, char const* mode)
{
    StreamFile file(std::fopen(path.c_str(), mode));
    if (!file)
        return AppError::io(errno);
    return file;
}

namespace {

// Where new bytes for `path` are written before they take its name: a hidden file beside it.
Result<TemporaryFile> temporary_beside(std::filesystem::path const& path)
{
    return TemporaryFile::create(path.parent_path(), "." + path.filename().string() + ".new-", "");
}

} // namespace

Result<void> replace_file_atomically(std::filesystem::path const& link_or_file, std::string_view bytes)
{
    // A link (a settings file kept with the user's other dotfiles) stays a link: the file it
    // names is the one replaced.
    std::filesystem::path path = link_or_file;
    std::error_code error;
    if (std::filesystem::is_symlink(link_or_file, error)) {
        auto target = std::filesystem::canonical(link_or_file, error);
        if (!error)
            path = std::move(target);
    }
    auto temporary = VIMLO_TRY(temporary_beside(path));
    // The new file keeps the permissions that the user may have given the old one.
    struct stat old_file {};
    if (::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
        (void)::fchmod(temporary.descriptor().fd(), old_file.st_mode & 07777);
    VIMLO_TRY(temporary.write(bytes));
    return temporary.move_over(path);
}

DurableReplacement replace_file_durably(std::filesystem::path const& path, std::string_view bytes)
{
    auto temporary = temporary_beside(path);
    if (temporary.is_error())
        return { temporary.error(), temporary.error() };
    if (auto written = temporary.value().write(bytes); written.is_error())
        return { written.error(), written.error() };
    return temporary.value().move_over_durably(path);
}

Result<bool> create_file_whole(std::filesystem::path const& path, std::string_view bytes)
{
    auto temporary = VIMLO_TRY(temporary_beside(path));
    VIMLO_TRY(temporary.write(bytes));
    return temporary.move_unless_taken(path);
}

Result<FileDescriptor> create_truncated(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    return FileDescriptor(fd);
}

Result<FileDescriptor> create_new_file(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    return FileDescriptor(fd);
}

namespace {

// A file made for what `fill` writes into it, whole and on the disk when this answers; removed
// again on failure.
Result<void> fill_new_file(std::filesystem::path const& path, std::function<Result<void>(FileDescriptor&)> const& fill)
{
    auto file = VIMLO_TRY(create_new_file(path));
    auto const filled = [&]() -> Result<void> {
        VIMLO_TRY(fill(file));
        if (::fsync(file.fd()) != 0)
            return AppError::io(errno);
        return file.close_reporting();
    }();
    if (filled.is_error()) {
        file.close();
        ::unlink(path.c_str());
    }
    return filled;
}

} // namespace

Result<void> write_new_file(std::filesystem::path const& path, std::string_view bytes)
{
    return fill_new_file(path, [bytes](FileDescriptor& file) { return file.write_all(bytes); });
}

Result<void> copy_to_new_file(std::filesystem::path const& from, std::filesystem::path const& to)
{
    auto const source = VIMLO_TRY(RegularFile::open(from, Links::Follow));
    return fill_new_file(to, [&source](FileDescriptor& target) -> Result<void> {
        auto const bytes = VIMLO_TRY(copy_contents(source.descriptor().fd(), target));
        if (bytes != source.size_bytes())
            return AppError::io(EIO); // the source changed its length while it was copied
        return {};
    });
}

namespace {

Result<void> flush_opened(std::filesystem::path const& path, int flags)
{
    int const fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor file(fd);
    if (::fsync(file.fd()) != 0)
        return AppError::io(errno);
    return {};
}

} // namespace

Result<void> flush_file_to_disk(std::filesystem::path const& path)
{
    // Read-only: a file another program may hold open for reading is flushed all the same, and
    // no link is followed into a file that is not the one named.
    return flush_opened(path, O_RDONLY | O_NOFOLLOW);
}

Result<void> flush_folder_to_disk(std::filesystem::path const& folder)
{
    return flush_opened(folder.empty() ? std::filesystem::path(".") : folder, O_RDONLY | O_DIRECTORY);
}

Result<FileDescriptor> open_folder_handle(std::filesystem::path const& path)
{
    int const fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    return FileDescriptor(fd);
}

std::optional<std::filesystem::path> current_folder_path(FileDescriptor const& folder_handle)
{
    if (!folder_handle.is_open())
        return std::nullopt;
    std::error_code error;
    auto const path = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(folder_handle.fd()), error);
    if (error)
        return std::nullopt;
    // A removed folder reads as its old path with " (deleted)" after it, which could also be a
    // real name: only the same folder at that path counts.
    struct stat held {};
    struct stat named {};
    if (::fstat(folder_handle.fd(), &held) != 0 || ::lstat(path.c_str(), &named) != 0)
        return std::nullopt;
    if (held.st_dev != named.st_dev || held.st_ino != named.st_ino)
        return std::nullopt;
    return path;
}

Result<void> write_file(std::filesystem::path const& path, std::string_view bytes)
{
    auto file = VIMLO_TRY(create_truncated(path));
    VIMLO_TRY(file.write_all(bytes));
    return file.close_reporting();
}

Result<void> check_folder_takes_writes(std::filesystem::path const& folder)
{
    std::string name = (folder / ".vimlo-write-check-XXXXXX").string();
    int const fd = ::mkstemp(name.data());
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor file(fd);
    std::string const block(256 * 1024, '\0');
    auto written = file.write_all(block);
    if (written.is_ok() && ::fsync(file.fd()) != 0)
        written = AppError::io(errno);
    auto closed = file.close_reporting();
    ::unlink(name.c_str());
    if (written.is_error())
        return written;
    return closed;
}

Result<std::filesystem::path> create_unique_folder(std::filesystem::path const& parent, std::string_view prefix)
{
    std::string path = (parent / (std::string(prefix) + "XXXXXX")).string();
    if (!::mkdtemp(path.data()))
        return AppError::io(errno);
    return std::filesystem::path(path);
}

Result<bool> rename_unless_taken(std::filesystem::path const& from, std::filesystem::path const& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return AppError::io(errno);
}

Result<FileDescriptor> lock_file(std::filesystem::path const& path, LockFile opening)
{
    int const creation = opening == LockFile::MustBeNew ? O_CREAT | O_EXCL : O_CREAT;
    int const fd = ::open(path.c_str(), creation | O_RDWR | O_CLOEXEC, 0644);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor lock(fd);
    return locked_without_waiting(std::move(lock));
}

} // namespace vimlo::platform
