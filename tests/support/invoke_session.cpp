/*
 * Starts the tool with its standard input and output on two pipes and exchanges JSON lines with
 * it. Output collects in one buffer, from which read_line cuts lines; next_answer and
 * wait_for_event tell events from answers by their "event" member. Events are kept in order of
 * arrival, so one that comes during a call can still be waited for afterwards. The child is reaped
 * by finish or else by the destructor, and m_finished keeps the second from waiting again.
 */
#include "support/invoke_session.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vimlo::test {

nlohmann::json plain_session_settings(std::string const& mode)
{
    return {
        { "mode", mode },
        { "systemAudio", false },
        { "micEnabled", false },
        { "webcamEnabled", false },
        { "fps", 30 },
        { "countdown", 0 },
        { "showClicks", false },
        { "showKeys", false },
        { "autoZoom", false },
        { "smoothCursor", false },
        { "background", { { "kind", "none" }, { "value", "" } } },
        { "padding", 0 },
        { "cornerRadius", 0 },
        { "shadow", false },
    };
}

std::filesystem::path vimlo_invoke_path()
{
    return VIMLO_INVOKE_PATH;
}

InvokeSession::InvokeSession(std::filesystem::path const& home, std::map<std::string, std::string> const& environment_set,
    std::optional<uid_t> user)
    : InvokeSession(home, InvokeOptions { .environment = environment_set, .standard_error = {}, .most_memory_bytes = 0, .user = user })
{
}

InvokeSession::InvokeSession(std::filesystem::path const& home, InvokeOptions const& options)
{
    // A tool that has ended must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    // Close-on-exec keeps the parent's ends out of the child, which would otherwise hold its own
    // input open and not see it end. The copies made by dup2 on descriptors 0 and 1 do not carry
    // the flag.
    int to_child[2];
    int from_child[2];
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");

    auto set = options.environment;
    // Set after the copy, so `home` wins over a HOME in the given environment.
    set["HOME"] = home.string();
    std::vector<std::string> environment;
    // An inherited variable that is set anew is left out, so its name does not stand twice.
    for (char** variable = environ; *variable; ++variable) {
        std::string_view const text = *variable;
        if (!set.contains(std::string(text.substr(0, text.find('=')))))
            environment.emplace_back(text);
    }
    for (auto const& [name, value] : set)
        environment.push_back(name + "=" + value);
    // These pointers lead into the strings above, which must stay unchanged until the spawn.
    std::vector<char*> envp;
    for (auto& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    std::string program = vimlo_invoke_path().string();
    std::vector<std::string> arguments { program };
    if (options.most_memory_bytes > 0) {
        // prlimit sets the bound and then becomes the tool, under the same process id.
        arguments = { "/usr/bin/prlimit", "--as=" + std::to_string(options.most_memory_bytes), "--", program };
    }
    if (options.user) {
        // setpriv changes the user and then becomes the tool (or prlimit), under the same id.
        std::string const id = std::to_string(*options.user);
        std::vector<std::string> as_user { "/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups", "--" };
        // Put in front, the user change comes first: user 1000 with a bound of 4096 gives setpriv
        // --reuid=1000 and so on, then prlimit --as=4096, then the tool.
        arguments.insert(arguments.begin(), as_user.begin(), as_user.end());
    }
    program = arguments.front();
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
    if (!options.standard_error.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, options.standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int const result = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held the write end of the output pipe, a read would not report end of file
    // after the tool had ended.
    close(to_child[0]);
    close(from_child[1]);
    m_to_child = to_child[1];
    m_from_child = from_child[0];
    if (result != 0)
        throw std::runtime_error("cannot start " + program + ": " + std::strerror(result));
}

InvokeSession::~InvokeSession()
{
    if (!m_finished) {
        close(m_to_child);
        // A tool that does not end on its own is stopped, so that no test leaves it behind.
        for (int attempt = 0; attempt < 300; ++attempt) {
            // Asked without blocking, 300 times 100 ms apart, so about 30 seconds pass before the
            // kill.
            if (waitpid(m_pid, &m_status, WNOHANG) == m_pid) {
                m_finished = true;
                break;
            }
            usleep(100'000);
        }
        if (!m_finished) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &m_status, 0);
        }
    }
    close(m_from_child);
}

int InvokeSession::finish()
{
    if (!m_finished) {
        close(m_to_child);
        waitpid(m_pid, &m_status, 0);
        m_finished = true;
    }
    return m_status;
}

// Answers one line without its newline, or an empty string on timeout, end of output or a blank
// line. Bytes past the newline stay buffered: "a\nb" answers "a" and keeps "b" for the next call.
// One deadline covers all the partial reads.
std::string InvokeSession::read_line(std::chrono::seconds patience)
{
    auto const deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (auto const end = m_buffer.find('\n'); end != std::string::npos) {
            auto line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        pollfd readable { m_from_child, POLLIN, 0 };
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char chunk[4096];
        auto const count = read(m_from_child, chunk, sizeof chunk);
        if (count <= 0)
            return {};
        m_buffer.append(chunk, static_cast<std::size_t>(count));
    }
}

void InvokeSession::send(std::string const& command, nlohmann::json const& args)
{
    // dump() without an indent escapes newlines inside strings, so the one added here is the only
    // one and ends the command.
    auto const line = nlohmann::json { { "cmd", command }, { "args", args } }.dump() + "\n";
    if (write(m_to_child, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        ADD_FAILURE() << "vimlo-invoke does not take " << command;
}

nlohmann::json InvokeSession::call(std::string const& command, nlohmann::json const& args, std::chrono::seconds patience)
{
    auto const line = nlohmann::json { { "cmd", command }, { "args", args } }.dump() + "\n";
    if (write(m_to_child, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        ADD_FAILURE() << "vimlo-invoke does not take " << command;
        return nullptr;
    }
    auto answer = next_answer(patience);
    if (answer.is_null())
        ADD_FAILURE() << "no answer to " << command;
    return answer;
}

// The patience starts anew for each line, so a run of events can stretch the whole wait beyond it.
// A line that is not JSON does not throw; it is answered as a discarded value, which is not null.
nlohmann::json InvokeSession::next_answer(std::chrono::seconds patience)
{
    for (;;) {
        auto const answer = read_line(patience);
        if (answer.empty())
            return nullptr;
        auto value = nlohmann::json::parse(answer, nullptr, false);
        if (value.is_object() && value.contains("event")) {
            m_events.push_back(std::move(value));
            continue;
        }
        return value;
    }
}

std::optional<nlohmann::json> InvokeSession::wait_for_event(std::string const& name, std::chrono::seconds patience)
{
    // Counts the events of this name already handed out. With two stored and a count of 1, the
    // loop passes over the first and answers the second. When it finds none, all the stored ones
    // have been handed out, so the next to arrive is the one wanted.
    auto& waited = m_events_waited_for[name];
    std::size_t seen = 0;
    for (auto const& event : m_events) {
        if (event.value("event", "") == name && seen++ == waited) {
            ++waited;
            return event["payload"];
        }
    }
    auto const deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        auto const left = std::chrono::duration_cast<std::chrono::seconds>(deadline - std::chrono::steady_clock::now());
        // The time left is cut to whole seconds, so 0.4 s would become 0 and read_line would give
        // up unless a line was buffered; the floor of one second can overrun the deadline
        // slightly.
        auto const line = read_line(std::max(left, std::chrono::seconds(1)));
        if (line.empty())
            return std::nullopt;
        auto value = nlohmann::json::parse(line, nullptr, false);
        if (!value.is_object() || !value.contains("event")) {
            ADD_FAILURE() << "an answer came while waiting for " << name << ": " << line;
            return std::nullopt;
        }
        // Events of other names are stored too, for a later wait to find.
        m_events.push_back(value);
        if (value["event"] == name) {
            ++waited;
            return value["payload"];
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
    }
}

} // namespace vimlo::test
