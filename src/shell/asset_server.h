#pragma once

// The asset protocol: a loopback-only HTTP endpoint that serves local files inside the
// FileScope, with byte ranges so that <video> can seek. The web view's media player does not
// take custom URI schemes, which is why this is HTTP at all. Every URL carries a secret made
// for this run, so no other local program can read the scope through it; the secret only
// reaches pages of the app's own origin (inside the injected bridge).

#include "shell/file_scope.h"
#include "shell/unique_fd.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vimlo::shell {

class AssetServer {
public:
    // Listens on 127.0.0.1 at a port the system picks; nullptr when that is impossible.
    static std::unique_ptr<AssetServer> start(std::shared_ptr<FileScope const> scope);
    ~AssetServer();

    AssetServer(AssetServer const&) = delete;
    AssetServer& operator=(AssetServer const&) = delete;

    // "http://127.0.0.1:{port}/{secret}/": the page appends the percent-encoded path.
    std::string url_prefix() const;

private:
    AssetServer(UniqueFd listener, std::uint16_t port, std::string secret, std::shared_ptr<FileScope const>);
    void accept_loop();

    UniqueFd m_listener;
    std::uint16_t m_port;
    std::string m_secret;
    std::shared_ptr<FileScope const> m_scope;
    std::atomic<bool> m_stopping { false };
    std::thread m_acceptor;
};

// One parsed "Range" header value against a file of `size` bytes.
struct ByteRange {
    std::uint64_t first { 0 };
    std::uint64_t last { 0 }; // inclusive
};
enum class RangeKind { None, Satisfiable, Unsatisfiable };
struct RangeRequest {
    RangeKind kind { RangeKind::None };
    ByteRange range;
};
RangeRequest parse_range_header(std::string const& value, std::uint64_t size);

// The file path of a request target "/{secret}/{percent-encoded path}", or nullopt when the
// secret does not match or the encoding is broken (a "%" without two hex digits, a NUL byte).
std::optional<std::filesystem::path> asset_path_of_target(std::string const& target, std::string const& secret);

} // namespace vimlo::shell
