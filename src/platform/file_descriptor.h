#pragma once

// The program's one owner of an open file: a file, a pipe's end, a lock, a socket.

#include "lib/result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace vimlo::platform {

// One open file descriptor, closed when the object goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { close(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(FileDescriptor const&) = delete;
    FileDescriptor& operator=(FileDescriptor const&) = delete;

    bool is_open() const { return m_fd >= 0; }
    // A path that reaches the open file or folder itself ("/proc/self/fd/N"), in this process
    // and in a child it starts, which keeps the descriptor under the same number when an
    // argument names it so (process.h). A folder renamed, or another entry put under its name,
    // changes nothing of what the path reaches.
    [[nodiscard]] std::filesystem::path held_path() const;
    int fd() const { return m_fd; }
    void close();
    // Closes and reports what the system said, for files whose last write matters.
    [[nodiscard]] Result<void> close_reporting();

    // Everything up to the end of the stream.
    [[nodiscard]] Result<std::string> read_to_end();
    // All of the bytes, continuing after interrupted and partial writes. A pipe whose reader
    // has gone answers the broken-pipe error instead of ending this process.
    [[nodiscard]] Result<void> write_all(std::string_view bytes);

private:
    int m_fd { -1 };
};

// Whether the text is a held path ("/proc/self/fd/N", alone or with more after it), which reaches
// a file only in this process and the children it hands the descriptor to: said to the user,
// it names nothing.
[[nodiscard]] bool is_held_path(std::string_view text);

} // namespace vimlo::platform
