/*
 * Copies one open file into another, first with copy_file_range, then with a pread and write loop
 * if the kernel refuses the pair at the outset.
 */
#include "platform/posix/file_copy.h"

#include <cerrno>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>

namespace vimlo::platform {

// Through the kernel where it can copy between the two files itself, by reading and writing
// where it cannot.
Result<std::uint64_t> copy_contents(int from, FileDescriptor& to)
{
    std::uint64_t copied = 0;
    // Passing an offset leaves the position of `from` untouched, while `to` advances by its own
    // position.
    loff_t from_offset = 0;
    for (;;) {
        ssize_t const count = ::copy_file_range(from, &from_offset, to.fd(), nullptr, 1 << 30, 0);
        if (count > 0) {
            copied += static_cast<std::uint64_t>(count);
            continue;
        }
        if (count == 0)
            return copied;
        if (errno == EINTR)
            continue;
        // Only a refusal before the first byte leads to the loop below; once bytes have been
        // copied, the same error numbers are reported as failures.
        if (copied == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break;
        return AppError::io(errno);
    }
    char buffer[1 << 16];
    for (;;) {
        ssize_t const count = ::pread(from, buffer, sizeof buffer, static_cast<off_t>(copied));
        if (count == 0)
            return copied;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return AppError::io(errno);
        }
        VIMLO_TRY(to.write_all(std::string_view(buffer, static_cast<std::size_t>(count))));
        copied += static_cast<std::uint64_t>(count);
    }
}

} // namespace vimlo::platform
