/*
 * Closes, reads and writes through an owned descriptor, where -1 stands for none. Interrupted
 * reads and writes are taken up again, and other failures come back as the system's error. Writing
 * also keeps SIGPIPE from ending the process, by a guard that lives as long as the write_all call.
 */
#include "platform/file_descriptor.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace vimlo::platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // Without this check a self-assignment would close the descriptor and keep -1.
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

Result<void> FileDescriptor::close_reporting()
{
    // The member is cleared before the close, so a later close() does nothing, even when this one
    // reports an error.
    int const fd = std::exchange(m_fd, -1);
    if (fd >= 0 && ::close(fd) != 0)
        return AppError::io(errno);
    return {};
}

std::filesystem::path FileDescriptor::held_path() const
{
    return std::filesystem::path("/proc/self/fd") / std::to_string(m_fd);
}

bool is_held_path(std::string_view text)
{
    constexpr std::string_view prefix = "/proc/self/fd/";
    if (!text.starts_with(prefix) || text.size() == prefix.size())
        return false;
    // For "/proc/self/fd/7/take" the rest is "7/take" and the first non-digit is the '/' at 1, so
    // it matches; "7x" does not.
    auto const digits = text.substr(prefix.size());
    auto const end = digits.find_first_not_of("0123456789");
    return end != 0 && (end == std::string_view::npos || digits[end] == '/');
}

void FileDescriptor::close()
{
    if (m_fd >= 0)
        ::close(m_fd); // the descriptor is released even when close reports an error
    m_fd = -1;
}

Result<std::string> FileDescriptor::read_to_end()
{
    std::string text;
    char buffer[8192];
    for (;;) {
        ssize_t const count = ::read(m_fd, buffer, sizeof buffer);
        if (count > 0) {
            text.append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (count == 0)
            return text;
        if (errno != EINTR)
            return AppError::io(errno);
    }
}

namespace {

// Blocks SIGPIPE on this thread for one write so that a reader that has gone yields EPIPE;
// a SIGPIPE that the write raised is taken off the thread before the mask is restored.
class SigpipeBlocked {
public:
    SigpipeBlocked()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending before the write belongs to someone else, so the destructor
        // must leave it there.
        m_was_pending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_previous);
    }
    ~SigpipeBlocked()
    {
        if (m_raised && !m_was_pending) {
            timespec const no_wait { 0, 0 };
            // The zero timeout makes this a poll: it takes the signal if there is one and never
            // waits for it.
            while (sigtimedwait(&m_pipe, nullptr, &no_wait) == -1 && errno == EINTR) { }
        }
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeBlocked(SigpipeBlocked const&) = delete;
    SigpipeBlocked& operator=(SigpipeBlocked const&) = delete;

    void note_broken_pipe() { m_raised = true; }

private:
    sigset_t m_pipe;
    sigset_t m_previous;
    bool m_was_pending { false };
    bool m_raised { false };
};

} // namespace

Result<void> FileDescriptor::write_all(std::string_view bytes)
{
    SigpipeBlocked guard;
    while (!bytes.empty()) {
        ssize_t const count = ::write(m_fd, bytes.data(), bytes.size());
        if (count >= 0) {
            // A write may take fewer bytes than asked, so the loop goes on with the rest.
            bytes.remove_prefix(static_cast<std::size_t>(count));
            continue;
        }
        if (errno == EINTR)
            continue;
        int const error = errno;
        if (error == EPIPE)
            guard.note_broken_pipe();
        return AppError::io(error);
    }
    return {};
}

} // namespace vimlo::platform
