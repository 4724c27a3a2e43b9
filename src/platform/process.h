#pragma once

// Child processes, their pipes and the files they write to. Every child of the program is
// started here from an argument vector, never through a shell; the backend (posix/process.cpp
// on this platform) is the one place that spawns, waits for and signals children.

#include "lib/result.h"
#include "platform/file_descriptor.h"
#include "platform/file_io.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vimlo::platform {

// Reads a stream line by line through an 8 KiB buffer.
class LineReader {
public:
    explicit LineReader(FileDescriptor);

    // The next line without its line feed; nullopt at the end of the stream or at a read
    // error. A last line without a line feed counts.
    std::optional<std::string> next_line();

private:
    FileDescriptor m_source;
    std::string m_buffer;
    std::size_t m_start { 0 };
    bool m_ended { false };
};

// How a child ended.
struct ExitStatus {
    int code { 0 };          // the exit code; 128 + the signal number for a child a signal ended
    bool signalled { false }; // ended by a signal
    bool success() const { return code == 0 && !signalled; }
    bool operator==(ExitStatus const&) const = default;
};

// Why a child could not be started.
struct SpawnError {
    int error_code { 0 }; // the system's error number
    // The program file does not exist (or is not on the search path).
    bool program_not_found() const;
    AppError to_io() const { return AppError::io(error_code); }
};

class ChildProcess;

// What a child that ran to its end left: its status and the streams that were piped.
struct Output {
    Result<ExitStatus> status; // an error when waiting for the child failed
    std::string stdout_bytes;
    std::string stderr_bytes;
};

// What a child's standard stream is connected to.
class Stdio {
public:
    static Stdio null() { return Stdio(Kind::Null); }
    static Stdio pipe() { return Stdio(Kind::Pipe); }
    // The child writes to (or reads from) this open file.
    static Stdio file(FileDescriptor file) { return Stdio(std::move(file)); }

private:
    friend class Command;
    enum class Kind { Null, Pipe, File };
    explicit Stdio(Kind kind)
        : m_kind(kind)
    {
    }
    explicit Stdio(FileDescriptor file)
        : m_kind(Kind::File)
        , m_file(std::move(file))
    {
    }
    Kind m_kind;
    FileDescriptor m_file;
};

// A program, its arguments and its standard streams, from which children are started.
// The environment and the working folder are inherited. Streams not set are connected to
// nothing. A file or folder that an argument reaches through one of this process's descriptors
// (FileDescriptor::held_path, "/proc/self/fd/N…") is handed to the child under the same number,
// so that the path reaches the same file there; no other descriptor is.
class Command {
public:
    // A program name without a slash is looked for on the search path.
    explicit Command(std::filesystem::path program);
    Command(Command&&) = default;
    Command& operator=(Command&&) = default;
    Command(Command const&) = delete;
    Command& operator=(Command const&) = delete;

    // One argument; it reaches the child as one element of its argument vector, whole.
    Command& arg(std::string argument);
    Command& args(std::vector<std::string> const& arguments);
    Command& set_stdin(Stdio);
    Command& set_stdout(Stdio);
    Command& set_stderr(Stdio);

    std::filesystem::path const& program() const { return m_program; }
    std::vector<std::string> const& arguments() const { return m_arguments; }

    // Starts one child. A stream given as a file is handed to that child and closed here.
    [[nodiscard]] std::variant<ChildProcess, SpawnError> spawn();
    // Starts one child, reads every piped output stream to its end (both at once, so that
    // neither can fill up and stall the child) and waits for it.
    [[nodiscard]] std::variant<Output, SpawnError> output();
    // The same, asking `end_now` at least every `check_interval` while the child runs: once it
    // says so the child is ended at once (SIGKILL), and what it had written is answered with
    // that status.
    [[nodiscard]] std::variant<Output, SpawnError> output(std::function<bool()> const& end_now,
        std::chrono::milliseconds check_interval);

private:
    std::filesystem::path m_program;
    std::vector<std::string> m_arguments;
    Stdio m_stdin { Stdio::null() };
    Stdio m_stdout { Stdio::null() };
    Stdio m_stderr { Stdio::null() };
};

// One started child with the parent's ends of its pipes. Dropping it closes the pipes and
// reaps the child when it has already ended; it never ends or waits for a running child.
class ChildProcess {
public:
    ~ChildProcess();
    ChildProcess(ChildProcess&&) noexcept;
    ChildProcess& operator=(ChildProcess&&) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    int pid() const { return m_pid; }

    // The parent's end of a piped stream; an empty descriptor when the stream is not piped
    // or was taken already.
    FileDescriptor take_stdin() { return std::move(m_stdin); }
    FileDescriptor take_stdout() { return std::move(m_stdout); }
    FileDescriptor take_stderr() { return std::move(m_stderr); }

    // Whether the stdin pipe is still held here.
    bool has_stdin() const { return m_stdin.is_open(); }
    [[nodiscard]] Result<void> write_stdin(std::string_view bytes) { return m_stdin.write_all(bytes); }
    void close_stdin() { m_stdin.close(); }

    // The waits answer once the program itself has ended, holding none of its files any more.
    // The status without waiting: nullopt while the child runs.
    [[nodiscard]] Result<std::optional<ExitStatus>> try_wait();
    // Waits for the child to end.
    [[nodiscard]] Result<ExitStatus> wait();
    // Polls every poll_interval until the child ends or the timeout has passed (nullopt).
    [[nodiscard]] Result<std::optional<ExitStatus>> wait_for(std::chrono::milliseconds timeout,
        std::chrono::milliseconds poll_interval);
    // Ends the child at once (SIGKILL) and returns; a wait then answers once it is gone. A child
    // that has already ended counts as done.
    void kill();

private:
    friend class Command;
    ChildProcess(int pid, FileDescriptor program, FileDescriptor in, FileDescriptor out, FileDescriptor err)
        : m_pid(pid)
        , m_program(std::move(program))
        , m_stdin(std::move(in))
        , m_stdout(std::move(out))
        , m_stderr(std::move(err))
    {
    }
    void release();
    enum class Reap { IfEnded, Wait };
    [[nodiscard]] Result<bool> reap_keeper(Reap);
    void kill_keeper_past_bound();
    [[nodiscard]] Result<bool> program_ended(int timeout_ms);

    // The child is a keeper process that runs the program as its own child and ends as the
    // program ended (posix/process.cpp says why).
    int m_pid { -1 };                   // the keeper's
    std::optional<ExitStatus> m_status; // set once the keeper has been reaped
    FileDescriptor m_program;           // the program's process handle until it is seen ended; may be empty
    std::optional<std::chrono::steady_clock::time_point> m_end_asked_at; // when kill() asked the keeper
    bool m_keeper_killed { false };     // for not answering within its bound
    FileDescriptor m_stdin;
    FileDescriptor m_stdout;
    FileDescriptor m_stderr;
};

// Whether any other process on the machine holds a file inside `folder` open (as a dying capture
// child still finishing its segment does). Processes whose descriptors cannot be read are
// not seen.
bool any_process_has_files_open_in(std::filesystem::path const& folder);

// The full path of the running program, when it can be read.
std::optional<std::filesystem::path> current_executable_path();

} // namespace vimlo::platform
