#pragma once

// The asset protocol: a loopback-only HTTP endpoint that serves local files inside the
// FileScope, with byte ranges so that <video> can seek. The web view's media player does not
// take custom URI schemes, which is why this is HTTP at all. Every URL carries a secret made
// for this run, so no other local program can read the scope through it; the secret only
// reaches pages of the app's own origin (inside the injected bridge).

#include "platform/file_descriptor.h"
#include "shell/file_scope.h"

#include <atomic>
#include <cstddef>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace vimlo::shell {

using platform::FileDescriptor;

struct AssetServerLimits {
    // From the connection to the end of its request head.
    std::chrono::milliseconds head_deadline { 4000 };
    // Connections still sending their head; past this the oldest is dropped.
    std::size_t waiting { 128 };
    // Requests being answered at once; past this a request is answered 503.
    int serving { 128 };
};

// Connections are read by one thread until their request head is complete, each within a
// deadline, so a peer that connects and sends nothing (or a little at a time) holds no thread
// and no slot for long; only a complete request is served, on a thread of its own.
class AssetServer {
public:
    using Limits = AssetServerLimits;

    // Listens on 127.0.0.1 at a port the system picks; nullptr when that is impossible.
    static std::unique_ptr<AssetServer> start(std::shared_ptr<FileScope const> scope, Limits = {});
    ~AssetServer();

    AssetServer(AssetServer const&) = delete;
    AssetServer& operator=(AssetServer const&) = delete;

    // "http://127.0.0.1:{port}/{secret}/": the page appends the percent-encoded path.
    std::string url_prefix() const;

private:
    AssetServer(FileDescriptor listener, FileDescriptor wake_read, FileDescriptor wake_write, std::uint16_t port, std::string secret,
        std::shared_ptr<FileScope const>, Limits);
    void reader_loop();
    void hand_over(FileDescriptor client, std::string head);

    FileDescriptor m_listener;
    FileDescriptor m_wake_read; // readable once the server stops
    FileDescriptor m_wake_write;
    std::uint16_t m_port;
    std::string m_secret;
    std::shared_ptr<FileScope const> m_scope;
    Limits m_limits;
    // Shared with the serving threads, which may outlive the server object.
    std::shared_ptr<std::atomic<int>> m_serving { std::make_shared<std::atomic<int>>(0) };
    std::thread m_reader;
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
