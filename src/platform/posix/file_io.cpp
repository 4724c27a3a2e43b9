#include "platform/file_io.h"

#include "platform/process.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo::platform {

namespace {

// A name beside the file that no other writer in this or another process picks.
std::filesystem::path temporary_beside(std::filesystem::path const& file)
{
    static std::atomic<unsigned> counter { 0 };
    auto name = "." + file.filename().string() + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    return file.parent_path() / name;
}

Result<void> write_synced(FileDescriptor& file, std::string_view bytes)
{
    VIMLO_TRY(file.write_all(bytes));
    if (::fsync(file.fd()) != 0)
        return AppError::io(errno);
    return file.close_reporting();
}

// The rename reaches the disk only with its folder; a failure here leaves the new content
// in place, so it is not reported.
void sync_folder(std::filesystem::path const& folder)
{
    int const fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)::fsync(fd);
    ::close(fd);
}

} // namespace

Result<std::string> read_whole_file(std::filesystem::path const& path)
{
    // Without a writer on its other end, a pipe in the file's place reads as empty instead of
    // blocking; a regular file ignores the flag.
    int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return AppError::io(errno);
    return FileDescriptor(fd).read_to_end();
}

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
    auto const temporary = temporary_beside(path);
    int const fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return AppError::io(errno);
    FileDescriptor file(fd);
    // The new file keeps the permissions that the user may have given the old one.
    struct stat old_file {};
    if (::stat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode))
        (void)::fchmod(fd, old_file.st_mode & 07777);
    auto written = write_synced(file, bytes);
    if (written.is_ok() && ::rename(temporary.c_str(), path.c_str()) != 0)
        written = AppError::io(errno);
    if (written.is_error()) {
        file.close();
        (void)::unlink(temporary.c_str());
        return written;
    }
    sync_folder(path.parent_path());
    return {};
}

} // namespace vimlo::platform
