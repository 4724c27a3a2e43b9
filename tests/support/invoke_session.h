#pragma once

// Drives tests/tools/vimlo-invoke as a child process, the way a page would drive the back
// end: one command at a time, each answered before the next is sent.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vimlo::test {

// Session settings for start_recording in `mode` with every effect, sound and the webcam off,
// at 30 fps and no countdown; tests change the members they are about.
nlohmann::json plain_session_settings(std::string const& mode);

// How the tool is started beside its home.
struct InvokeOptions {
    std::map<std::string, std::string> environment; // set as given; the rest of it is inherited
    std::filesystem::path standard_error;            // the file its standard error goes to; none: this process's
    // The most memory the tool and its children may map (their address space); 0 for no bound.
    // A tool that reads without end then fails at once instead of filling the machine's memory.
    std::uint64_t most_memory_bytes { 0 };
    // The user (and group of the same number) the tool runs as, through setpriv, which needs
    // root; none: this process's.
    std::optional<uid_t> user {};
};

class InvokeSession {
public:
    // Starts the tool with HOME set to `home` and the variables of `environment` set as given;
    // the rest of the environment is inherited. With `user`, the tool runs as that user (and
    // group of the same number) through setpriv, which needs root.
    explicit InvokeSession(std::filesystem::path const& home, std::map<std::string, std::string> const& environment = {},
        std::optional<uid_t> user = std::nullopt);
    InvokeSession(std::filesystem::path const& home, InvokeOptions const&);
    ~InvokeSession();
    InvokeSession(InvokeSession const&) = delete;
    InvokeSession& operator=(InvokeSession const&) = delete;

    // Sends one command and answers its answer line, {"ok": …} or {"err": …}; events sent
    // before it are kept in events(). Fails the test when no answer comes within `patience`.
    nlohmann::json call(std::string const& command, nlohmann::json const& args = nlohmann::json::object(),
        std::chrono::seconds patience = std::chrono::seconds(60));

    // Sends one command without waiting for its answer.
    void send(std::string const& command, nlohmann::json const& args = nlohmann::json::object());
    // The next answer line of the commands sent, events before it kept in events(); null when
    // none comes within `patience`.
    nlohmann::json next_answer(std::chrono::seconds patience = std::chrono::seconds(60));

    // The payload of the next event of that name that has not been waited for, whether it
    // came during an earlier call or comes now; none when it does not come within `patience`.
    // Only events may arrive meanwhile.
    std::optional<nlohmann::json> wait_for_event(std::string const& name,
        std::chrono::seconds patience = std::chrono::seconds(120));

    std::vector<nlohmann::json> const& events() const { return m_events; }
    pid_t pid() const { return m_pid; }

    // Closes the tool's input and waits for it to end; answers its exit status as waitpid gives it.
    int finish();

private:
    std::string read_line(std::chrono::seconds patience);

    pid_t m_pid { -1 };
    int m_to_child { -1 };
    int m_from_child { -1 };
    std::string m_buffer;
    std::vector<nlohmann::json> m_events;
    std::map<std::string, std::size_t> m_events_waited_for; // by name
    bool m_finished { false };
    int m_status { 0 };
};

// The path of the built tool.
std::filesystem::path vimlo_invoke_path();

} // namespace vimlo::test
