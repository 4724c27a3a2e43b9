/*
 * Opens the folder for reading, as fsync needs a descriptor, and keeps fsync's error number before
 * close can change errno.
 */
#include "platform/posix/folder_sync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vimlo::platform {

int sync_folder(std::filesystem::path const& folder)
{
    int const fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int const error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

} // namespace vimlo::platform
