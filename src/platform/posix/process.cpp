#include "platform/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vimlo::platform {

LineReader::LineReader(FileDescriptor source)
    : m_source(std::move(source))
{
}

std::optional<std::string> LineReader::next_line()
{
    for (;;) {
        auto const end = m_buffer.find('\n', m_start);
        if (end != std::string::npos) {
            std::string line = m_buffer.substr(m_start, end - m_start);
            m_start = end + 1;
            return line;
        }
        if (m_ended) {
            if (m_start >= m_buffer.size())
                return std::nullopt;
            std::string line = m_buffer.substr(m_start);
            m_start = m_buffer.size();
            return line;
        }
        m_buffer.erase(0, m_start);
        m_start = 0;
        char chunk[8192];
        ssize_t const count = ::read(m_source.fd(), chunk, sizeof chunk);
        if (count > 0)
            m_buffer.append(chunk, static_cast<std::size_t>(count));
        else if (count == 0)
            m_ended = true;
        else if (errno != EINTR)
            return std::nullopt;
    }
}

bool SpawnError::program_not_found() const
{
    return error_code == ENOENT;
}

Command::Command(std::filesystem::path program)
    : m_program(std::move(program))
{
}

Command& Command::arg(std::string argument)
{
    m_arguments.push_back(std::move(argument));
    return *this;
}

Command& Command::args(std::vector<std::string> const& arguments)
{
    m_arguments.insert(m_arguments.end(), arguments.begin(), arguments.end());
    return *this;
}

Command& Command::set_stdin(Stdio stdio)
{
    m_stdin = std::move(stdio);
    return *this;
}

Command& Command::set_stdout(Stdio stdio)
{
    m_stdout = std::move(stdio);
    return *this;
}

Command& Command::set_stderr(Stdio stdio)
{
    m_stderr = std::move(stdio);
    return *this;
}

namespace {

// What the child does with one of its standard streams between fork and exec.
struct ChildStream {
    int target { -1 };
    int source { -1 };    // a descriptor to put in place, or -1 for /dev/null
    bool reads { false }; // how /dev/null is opened
};

// Connects one standard stream of the child; answers the parent's end of a pipe.
std::optional<int> connect(ChildStream& plan, std::vector<FileDescriptor>& keep, FileDescriptor& parent_end,
    FileDescriptor&& file, bool is_pipe, bool child_reads, int target)
{
    plan = ChildStream { .target = target, .source = -1, .reads = child_reads };
    if (is_pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return errno;
        FileDescriptor read_end(fds[0]);
        FileDescriptor write_end(fds[1]);
        FileDescriptor& child_end = child_reads ? read_end : write_end;
        plan.source = child_end.fd();
        parent_end = child_reads ? std::move(write_end) : std::move(read_end);
        keep.push_back(std::move(child_end));
        return std::nullopt;
    }
    if (file.is_open()) {
        plan.source = file.fd();
        keep.push_back(std::move(file));
    }
    return std::nullopt;
}

// What the keeper and the program tell the starting process before the program runs: the
// program's process id once it is forked, or why it could not run. Each is one write, which a
// pipe never splits or mixes with another.
struct Report {
    pid_t program { 0 };
    int error { 0 };
};

[[noreturn]] void report_and_exit(int report, int error)
{
    Report const failed { .program = 0, .error = error };
    [[maybe_unused]] auto const written = ::write(report, &failed, sizeof failed);
    ::_exit(127);
}

// The starting process's request to the keeper to end the program at once.
constexpr int end_now_signal = SIGUSR1;

// The signals the keeper takes in turn instead of being ended by them.
sigset_t keeper_signals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : { SIGTERM, SIGCHLD, SIGINT, SIGHUP, SIGQUIT, end_now_signal })
        sigaddset(&set, signal);
    return set;
}

void close_every_descriptor()
{
    if (::close_range(0, ~0U, 0) == 0)
        return;
    for (int fd = 0; fd < 65536; ++fd)
        ::close(fd);
}

// Ends the keeper the way the program ended, so that its parent reads the program's status.
[[noreturn]] void end_as(int status)
{
    if (WIFEXITED(status))
        ::_exit(WEXITSTATUS(status));
    int const signal = WTERMSIG(status);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    ::sigaction(signal, &plain, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::kill(::getpid(), signal);
    ::_exit(128 + signal);
}

// Runs in the program's own process, forked from the keeper: async-signal-safe calls only.
[[noreturn]] void exec_program(pid_t keeper, char const* program, char* const* argv, int report)
{
    // A program whose keeper is gone has lost the process it was started for.
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
        report_and_exit(report, errno);
    if (::getppid() != keeper)
        ::_exit(127);
    // The program starts with no signal blocked and SIGPIPE at its default, whatever this
    // process has set for itself.
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // execvp searches the path only for a name without a slash, as the shell does.
    ::execvp(program, argv);
    report_and_exit(report, errno);
}

// The keeper: a single-threaded process between this one and the program, forked here, so
// async-signal-safe calls only. A child outlives nothing it was started for: when this
// process ends, however it ends (a crash, SIGKILL), a capture left running would record into
// a dead session forever. The kernel tells a child of its parent's death once for every
// thread of the parent that exits while holding it, and ffmpeg gives up writing its file
// after a few such requests; the keeper hears them all and asks the program to end once, so
// that it finishes its file. Its own end mirrors the program's, and comes only once the program
// has been reaped: whoever waits for the keeper waits for the program.
[[noreturn]] void keep_child(pid_t parent, ChildStream const (&streams)[3], std::vector<int> const& handed, char const* program,
    char* const* argv, int report)
{
    auto const fail = [report](int error) { report_and_exit(report, error); };
    sigset_t const watched = keeper_signals();
    ::sigprocmask(SIG_BLOCK, &watched, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0)
        fail(errno);
    if (::getppid() != parent)
        ::_exit(127); // the parent died before the request was in place
    for (auto const& stream : streams) {
        int fd = stream.source;
        if (fd < 0) {
            fd = ::open("/dev/null", stream.reads ? O_RDONLY : O_WRONLY);
            if (fd < 0)
                fail(errno);
        }
        if (fd == stream.target) {
            int const flags = ::fcntl(fd, F_GETFD);
            if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0)
                fail(errno);
        } else if (::dup2(fd, stream.target) < 0) {
            fail(errno);
        }
    }
    for (int const fd : handed) {
        int const flags = ::fcntl(fd, F_GETFD);
        if (flags < 0 || ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) != 0)
            fail(errno);
    }
    // The program's end must be heard here whatever this process does with SIGCHLD.
    struct sigaction heard {};
    heard.sa_handler = SIG_DFL;
    sigemptyset(&heard.sa_mask);
    ::sigaction(SIGCHLD, &heard, nullptr);
    pid_t const keeper = ::getpid();
    pid_t const child = ::fork();
    if (child < 0)
        fail(errno);
    if (child == 0)
        exec_program(keeper, program, argv, report);
    Report const forked { .program = child, .error = 0 };
    [[maybe_unused]] auto const written = ::write(report, &forked, sizeof forked);

    // Holding none of this process's descriptors, the keeper keeps no pipe open behind anyone's
    // back, however long the program runs.
    close_every_descriptor();
    struct rlimit const no_core { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &no_core);

    bool asked_to_end = false;
    timespec const grace { 10, 0 };
    for (;;) {
        siginfo_t info {};
        int const signal = asked_to_end ? ::sigtimedwait(&watched, &info, &grace) : ::sigwaitinfo(&watched, &info);
        if (signal == SIGCHLD || (signal < 0 && errno == EINTR)) {
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child)
                end_as(status);
            continue;
        }
        if (signal < 0 && errno == EAGAIN) {
            ::kill(child, SIGKILL); // a program that ignored the request for its grace period
            continue;
        }
        if (signal == end_now_signal) {
            ::kill(child, SIGKILL); // its end comes back as SIGCHLD, and this process ends as it did
            continue;
        }
        // A thread of the parent that ends while the parent lives sends the same request as
        // the parent's death; only the death (the keeper has a new parent then) or a request
        // from anyone else ends the program.
        bool const parent_gone = ::getppid() != parent;
        if (signal == SIGTERM && !asked_to_end && (parent_gone || info.si_pid != parent)) {
            ::kill(child, SIGTERM);
            asked_to_end = true;
        }
    }
}

// The parent process id of `pid` as /proc reads it, or -1.
pid_t parent_of(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold anything, a parenthesis or a blank among them.
    auto const name_end = line.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    std::istringstream rest(line.substr(name_end + 1));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return rest ? parent : -1;
}

// Whether the process behind a process handle has ended, waiting at most `timeout_ms` (-1: for
// as long as it runs). An ended process holds no files any more, reaped or not.
Result<bool> handle_ended(FileDescriptor const& handle, int timeout_ms)
{
    pollfd watched { handle.fd(), POLLIN, 0 };
    for (;;) {
        int const ready = ::poll(&watched, 1, timeout_ms);
        if (ready >= 0)
            return ready > 0;
        if (errno != EINTR)
            return AppError::io(errno);
    }
}

// A handle on the program, the keeper's child, through which its end can be seen here should the
// keeper go first. A process id can be taken by another process once its own has been reaped, so
// the handle is kept only when, taken first, it is still running afterwards with the keeper as
// its parent: then the id was the program's all along. Empty when the program has ended already
// (the keeper's end then follows the program's) or the system has no process handles.
FileDescriptor watch_program(pid_t program, pid_t keeper)
{
    if (program <= 0)
        return {};
    // Called by number: Debian 12's C library declares pidfd_open without C linkage.
    FileDescriptor handle(static_cast<int>(::syscall(SYS_pidfd_open, program, 0)));
    if (!handle.is_open() || parent_of(program) != keeper)
        return {};
    auto const ended = handle_ended(handle, 0);
    if (ended.is_error() || ended.value())
        return {};
    return handle;
}

constexpr std::string_view held_prefix = "/proc/self/fd/";

// The descriptors of this process that the arguments reach a file or folder through (a held
// path, "/proc/self/fd/N" alone or with more after it): the child keeps each under its
// number, so that the same path reaches the same file there. Standard streams and anything but
// an open file or folder are not handed on.
std::vector<int> descriptors_named_by(std::vector<std::string> const& arguments)
{
    std::vector<int> named;
    for (auto const& argument : arguments) {
        for (auto at = argument.find(held_prefix); at != std::string::npos; at = argument.find(held_prefix, at + 1)) {
            auto digits = at + held_prefix.size();
            int fd = 0;
            bool any = false;
            while (digits < argument.size() && argument[digits] >= '0' && argument[digits] <= '9' && fd < 1 << 20) {
                fd = fd * 10 + (argument[digits++] - '0');
                any = true;
            }
            if (!any || fd <= STDERR_FILENO || std::ranges::find(named, fd) != named.end())
                continue;
            struct stat status {};
            if (::fstat(fd, &status) == 0 && (S_ISDIR(status.st_mode) || S_ISREG(status.st_mode)))
                named.push_back(fd);
        }
    }
    return named;
}

} // namespace

std::variant<ChildProcess, SpawnError> Command::spawn()
{
    std::vector<FileDescriptor> child_ends; // closed here once the child holds its copies
    FileDescriptor in, out, err;
    ChildStream plans[3];
    struct Stream {
        Stdio& stdio;
        FileDescriptor& parent_end;
        bool child_reads;
        int target;
    };
    Stream streams[] = {
        { m_stdin, in, true, STDIN_FILENO },
        { m_stdout, out, false, STDOUT_FILENO },
        { m_stderr, err, false, STDERR_FILENO },
    };
    for (std::size_t i = 0; i < std::size(streams); ++i) {
        auto& stream = streams[i];
        auto const error = connect(plans[i], child_ends, stream.parent_end, std::move(stream.stdio.m_file),
            stream.stdio.m_kind == Stdio::Kind::Pipe, stream.child_reads, stream.target);
        stream.stdio = Stdio::null();
        if (error)
            return SpawnError { *error };
    }

    std::vector<char*> argv;
    std::string program = m_program.string();
    argv.push_back(program.data());
    for (auto& argument : m_arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    auto const handed = descriptors_named_by(m_arguments);
    int report_fds[2];
    if (::pipe2(report_fds, O_CLOEXEC) != 0)
        return SpawnError { errno };
    FileDescriptor report_read(report_fds[0]);
    FileDescriptor report_write(report_fds[1]);

    pid_t const parent = ::getpid();
    pid_t const pid = ::fork();
    if (pid < 0)
        return SpawnError { errno };
    if (pid == 0)
        keep_child(parent, plans, handed, program.c_str(), argv.data(), report_write.fd());

    report_write.close();
    // The pipe ends once the program runs: its copy of the write end is closed by the exec.
    pid_t program_pid = 0;
    for (;;) {
        Report report;
        ssize_t const got = ::read(report_read.fd(), &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != sizeof report)
            break;
        if (report.error != 0) {
            // The child never ran the program; collect it so it leaves no zombie.
            int ignored = 0;
            while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) { }
            return SpawnError { report.error };
        }
        program_pid = report.program;
    }
    return ChildProcess(pid, watch_program(program_pid, pid), std::move(in), std::move(out), std::move(err));
}

std::variant<Output, SpawnError> Command::output()
{
    return output({}, {});
}

std::variant<Output, SpawnError> Command::output(std::function<bool()> const& end_now, std::chrono::milliseconds check_interval)
{
    auto spawned = spawn();
    if (auto* error = std::get_if<SpawnError>(&spawned))
        return *error;
    auto& child = std::get<ChildProcess>(spawned);
    child.close_stdin();
    FileDescriptor out = child.take_stdout();
    FileDescriptor err = child.take_stderr();
    std::string out_bytes;
    std::string err_bytes;
    struct Source {
        FileDescriptor* file;
        std::string* bytes;
    };
    Source sources[] = { { &out, &out_bytes }, { &err, &err_bytes } };
    int const timeout_ms = end_now ? static_cast<int>(check_interval.count()) : -1;
    bool ended = false;
    for (;;) {
        if (end_now && end_now()) {
            ended = true;
            break;
        }
        pollfd fds[2];
        Source* polled[2];
        nfds_t count = 0;
        for (auto& source : sources) {
            if (!source.file->is_open())
                continue;
            fds[count] = pollfd { source.file->fd(), POLLIN, 0 };
            polled[count] = &source;
            ++count;
        }
        if (count == 0)
            break;
        int const ready = ::poll(fds, count, timeout_ms);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break; // cannot happen with valid descriptors; the child is still waited for
        }
        for (nfds_t i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            char buffer[8192];
            ssize_t const read_count = ::read(fds[i].fd, buffer, sizeof buffer);
            if (read_count > 0)
                polled[i]->bytes->append(buffer, static_cast<std::size_t>(read_count));
            else if (read_count == 0 || errno != EINTR)
                polled[i]->file->close();
        }
    }
    // A child whose streams have ended may still be running.
    while (end_now && !ended) {
        auto status = child.wait_for(check_interval, std::min(check_interval, std::chrono::milliseconds(20)));
        if (status.is_error() || status.value())
            break;
        ended = end_now();
    }
    if (ended) {
        child.kill();
        // Its pipes may be held by a child of its own: they are let go of unread.
        out.close();
        err.close();
    }
    auto status = child.wait();
    return Output { std::move(status), std::move(out_bytes), std::move(err_bytes) };
}

namespace {

ExitStatus decode(int status)
{
    if (WIFSIGNALED(status))
        return ExitStatus { 128 + WTERMSIG(status), true };
    return ExitStatus { WEXITSTATUS(status), false };
}

} // namespace

ChildProcess::~ChildProcess()
{
    release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_pid(std::exchange(other.m_pid, -1))
    , m_status(std::exchange(other.m_status, std::nullopt))
    , m_program(std::move(other.m_program))
    , m_end_asked_at(std::exchange(other.m_end_asked_at, std::nullopt))
    , m_keeper_killed(std::exchange(other.m_keeper_killed, false))
    , m_stdin(std::move(other.m_stdin))
    , m_stdout(std::move(other.m_stdout))
    , m_stderr(std::move(other.m_stderr))
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        release();
        m_pid = std::exchange(other.m_pid, -1);
        m_status = std::exchange(other.m_status, std::nullopt);
        m_program = std::move(other.m_program);
        m_end_asked_at = std::exchange(other.m_end_asked_at, std::nullopt);
        m_keeper_killed = std::exchange(other.m_keeper_killed, false);
        m_stdin = std::move(other.m_stdin);
        m_stdout = std::move(other.m_stdout);
        m_stderr = std::move(other.m_stderr);
    }
    return *this;
}

void ChildProcess::release()
{
    m_stdin.close();
    m_stdout.close();
    m_stderr.close();
    m_program.close();
    if (m_pid > 0 && !m_status) {
        int status = 0;
        (void)::waitpid(m_pid, &status, WNOHANG); // an ended child is reaped; a running one is left alone
    }
    m_pid = -1;
}

namespace {

// How long a keeper asked to end the program has to answer with its own end. It answers at
// once, and the program's end after SIGKILL takes what the kernel needs to free it: milliseconds,
// even for a large one on a busy machine. A keeper that cannot run (stopped, traced) is killed
// once the bound has passed, and the program ends by its parent-death signal; the wait then
// answers the keeper's SIGKILL, and still only once the program's handle shows it ended (without
// a handle, as the keeper is reaped). A program the kernel cannot end yet (in a read of a hung
// device) holds the wait as long as it lives, as any wait for it would.
constexpr auto keeper_answer_bound = std::chrono::seconds(2);
// How often a wait looks whether the keeper has answered before the bound.
constexpr auto keeper_answer_poll = std::chrono::milliseconds(1);

} // namespace

Result<bool> ChildProcess::reap_keeper(Reap how)
{
    int status = 0;
    for (;;) {
        pid_t const result = ::waitpid(m_pid, &status, how == Reap::Wait ? 0 : WNOHANG);
        if (result == m_pid) {
            m_status = decode(status);
            return true;
        }
        if (result == 0)
            return false;
        if (errno != EINTR)
            return AppError::io(errno);
    }
}

void ChildProcess::kill_keeper_past_bound()
{
    if (!m_end_asked_at || m_keeper_killed || std::chrono::steady_clock::now() < *m_end_asked_at + keeper_answer_bound)
        return;
    (void)::kill(m_pid, SIGKILL); // not reaped yet, so the id is still the keeper's
    m_keeper_killed = true;
}

Result<bool> ChildProcess::program_ended(int timeout_ms)
{
    if (!m_program.is_open())
        return true;
    if (!VIMLO_TRY(handle_ended(m_program, timeout_ms)))
        return false;
    m_program.close();
    return true;
}

Result<std::optional<ExitStatus>> ChildProcess::try_wait()
{
    if (!m_status && !VIMLO_TRY(reap_keeper(Reap::IfEnded))) {
        kill_keeper_past_bound();
        return std::optional<ExitStatus> {};
    }
    if (!VIMLO_TRY(program_ended(0)))
        return std::optional<ExitStatus> {};
    return m_status;
}

Result<ExitStatus> ChildProcess::wait()
{
    // Once asked to end the program, the keeper is given its bound to answer, so that one that
    // cannot run holds no wait for ever.
    while (!m_status && m_end_asked_at && !m_keeper_killed) {
        if (VIMLO_TRY(reap_keeper(Reap::IfEnded)))
            break;
        kill_keeper_past_bound();
        std::this_thread::sleep_for(keeper_answer_poll);
    }
    if (!m_status)
        (void)VIMLO_TRY(reap_keeper(Reap::Wait));
    (void)VIMLO_TRY(program_ended(-1));
    return *m_status;
}

Result<std::optional<ExitStatus>> ChildProcess::wait_for(std::chrono::milliseconds timeout,
    std::chrono::milliseconds poll_interval)
{
    auto const deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto status = VIMLO_TRY(try_wait());
        if (status || std::chrono::steady_clock::now() >= deadline)
            return status;
        std::this_thread::sleep_for(poll_interval);
    }
}

void ChildProcess::kill()
{
    // The keeper kills the program, reaps it and ends as it ended; a wait for the keeper is then
    // a wait for the program.
    if (m_pid <= 0 || m_status || m_end_asked_at)
        return;
    (void)::kill(m_pid, end_now_signal); // not reaped yet, so the id is still the keeper's
    m_end_asked_at = std::chrono::steady_clock::now();
}

bool any_process_has_files_open_in(std::filesystem::path const& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    auto const inside = fs::weakly_canonical(folder, error).native() + "/";
    if (error)
        return false;
    auto const self = std::to_string(::getpid());
    // Processes come and go while they are looked at: one that ends meanwhile, or whose
    // descriptors may not be read, is passed over, never the end of the scan. Only a listing of
    // the processes themselves that breaks off cannot tell, and counts as a holder.
    fs::directory_iterator processes("/proc", error);
    if (error)
        return false;
    for (auto const end = fs::directory_iterator(); processes != end; processes.increment(error)) {
        auto const name = processes->path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos || name == self)
            continue;
        std::error_code unreadable;
        fs::directory_iterator descriptors(processes->path() / "fd", unreadable);
        for (; !unreadable && descriptors != end; descriptors.increment(unreadable)) {
            std::error_code gone;
            auto const target = fs::read_symlink(descriptors->path(), gone);
            if (!gone && target.native().starts_with(inside))
                return true;
        }
    }
    return static_cast<bool>(error);
}

std::optional<std::filesystem::path> current_executable_path()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return path;
}

} // namespace vimlo::platform
