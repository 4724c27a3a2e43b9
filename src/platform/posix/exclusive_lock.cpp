/*
 * Tries flock again only when a signal interrupts it, and hands the descriptor back to the caller
 * once the lock is held.
 */
#include "platform/posix/exclusive_lock.h"

#include <cerrno>
#include <sys/file.h>

namespace vimlo::platform {

Result<FileDescriptor> locked_without_waiting(FileDescriptor file)
{
    int result = 0;
    do {
        result = ::flock(file.fd(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0)
        return AppError::io(errno);
    return file;
}

} // namespace vimlo::platform
