/*
 * Table cases check the parsing of range headers and the decoding of request targets as plain
 * functions, without a server. The fixture then builds a small folder tree, allows one of its two
 * folders and starts a real server on it. `fetch` takes port and secret from the server's URL
 * prefix, writes a raw HTTP request to a loopback socket and reads until the connection ends. The
 * last tests hold many unfinished connections open next to normal requests, and change the secret.
 */
#include "shell/asset_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

namespace vimlo::shell {
namespace {

namespace fs = std::filesystem;

struct RangeCase {
    char const* name;
    char const* header;
    std::uint64_t size;
    RangeKind kind;
    // Both offsets are inclusive. They are compared for satisfiable ranges only, so the zeros in
    // the other cases mean nothing.
    std::uint64_t first;
    std::uint64_t last;
};

class RangeHeader : public testing::TestWithParam<RangeCase> { };

TEST_P(RangeHeader, Parses)
{
    auto const& c = GetParam();
    auto const range = parse_range_header(c.header, c.size);
    EXPECT_EQ(range.kind, c.kind);
    if (c.kind == RangeKind::Satisfiable) {
        EXPECT_EQ(range.range.first, c.first);
        EXPECT_EQ(range.range.last, c.last);
    }
}

// In a file of 100 bytes the last offset is 99. `bytes=-30` asks for the final 30 bytes, 100 - 30
// = 70 up to 99; an end of 500 is cut to 99; a start of 100 lies past the end and is
// unsatisfiable. A reversed range, several ranges, another unit or garbage count as no range at
// all, not as an error.
INSTANTIATE_TEST_SUITE_P(Headers, RangeHeader,
    testing::Values(
        RangeCase { "absent", "", 100, RangeKind::None, 0, 0 },
        RangeCase { "open_end", "bytes=10-", 100, RangeKind::Satisfiable, 10, 99 },
        RangeCase { "closed", "bytes=10-19", 100, RangeKind::Satisfiable, 10, 19 },
        RangeCase { "end_past_size", "bytes=90-500", 100, RangeKind::Satisfiable, 90, 99 },
        RangeCase { "suffix", "bytes=-30", 100, RangeKind::Satisfiable, 70, 99 },
        RangeCase { "suffix_longer_than_file", "bytes=-300", 100, RangeKind::Satisfiable, 0, 99 },
        RangeCase { "start_past_end", "bytes=100-", 100, RangeKind::Unsatisfiable, 0, 0 },
        RangeCase { "reversed", "bytes=20-10", 100, RangeKind::None, 0, 0 },
        RangeCase { "several_ranges", "bytes=0-1,5-6", 100, RangeKind::None, 0, 0 },
        RangeCase { "other_unit", "items=0-1", 100, RangeKind::None, 0, 0 },
        RangeCase { "garbage", "bytes=a-b", 100, RangeKind::None, 0, 0 }),
    [](auto const& info) { return std::string(info.param.name); });

struct TargetCase {
    char const* name;
    char const* target;
    char const* path; // nullptr: refused
};

class AssetTarget : public testing::TestWithParam<TargetCase> { };

TEST_P(AssetTarget, DecodesOnceBehindTheSecret)
{
    auto const& c = GetParam();
    auto const path = asset_path_of_target(c.target, "s3cr3t");
    // A null `path` expects a refusal. Otherwise `value_or` puts a readable word into the failure
    // message where `value()` would throw.
    if (!c.path)
        EXPECT_FALSE(path.has_value());
    else
        EXPECT_EQ(path.value_or("<refused>"), fs::path(c.path));
}

// Decoding happens once: `%252e` turns into `%2e` and stays that way as part of a name. What
// follows the secret and its slash must be an absolute path after decoding, so
// `/s3cr3t//home/u/a.mp4` works and `/s3cr3t/a.png` does not. A decoded NUL is refused, since a C
// string would end there and name another file.
INSTANTIATE_TEST_SUITE_P(Targets, AssetTarget,
    testing::Values(
        TargetCase { "encoded_path", "/s3cr3t/%2Fhome%2Fu%2Fa%20b.mp4", "/home/u/a b.mp4" },
        TargetCase { "plain_slashes", "/s3cr3t//home/u/a.mp4", "/home/u/a.mp4" },
        TargetCase { "query_dropped", "/s3cr3t/%2Fa.png?t=1", "/a.png" },
        TargetCase { "double_encoding_stays_a_name", "/s3cr3t/%2Fa%252e%252e", "/a%2e%2e" },
        TargetCase { "utf8", "/s3cr3t/%2F%ED%95%9C.png", "/\xED\x95\x9C.png" },
        TargetCase { "wrong_secret", "/other/%2Fa.png", nullptr },
        TargetCase { "no_secret", "/%2Fa.png", nullptr },
        TargetCase { "relative", "/s3cr3t/a.png", nullptr },
        TargetCase { "nul_byte", "/s3cr3t/%2Fa.png%00.mp4", nullptr },
        TargetCase { "broken_escape", "/s3cr3t/%2Fa%2", nullptr },
        TargetCase { "non_hex_escape", "/s3cr3t/%2Fa%zz", nullptr }),
    [](auto const& info) { return std::string(info.param.name); });

// A connection to the server of this URL prefix, or -1.
int connect_to(std::string const& prefix)
{
    // `stoi` stops at the first character that is no digit: from `8080/abc/` it takes 8080.
    int const port = std::stoi(prefix.substr(std::string("http://127.0.0.1:").size()));
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Only keeps a broken server from hanging the suite.
    timeval const patience { 30, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    return fd;
}

std::string target_base(std::string const& prefix)
{
    auto const after_scheme = prefix.substr(std::string("http://127.0.0.1:").size());
    return after_scheme.substr(after_scheme.find('/'));
}

// One request over a real loopback connection, its head sent in `pieces` parts with a pause
// between them; the whole answer as text.
std::string fetch(std::string const& prefix, std::string const& path_part, std::string const& extra_headers = {},
    int pieces = 1)
{
    int const fd = connect_to(prefix);
    // An empty answer fails the callers' checks, so a refused connection needs no report of its
    // own.
    if (fd < 0)
        return {};
    // `extra_headers` must be whole lines, each with its own CRLF, because the CRLF added after
    // them forms the empty line that ends the head.
    std::string const request = "GET " + target_base(prefix) + path_part + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers + "\r\n";
    // The `+ 1` keeps the number of parts from exceeding `pieces`: 100 bytes in 3 parts give 100 /
    // 3 + 1 = 34, so 34, 34 and 32 are sent. `pieces` must not be 0.
    std::size_t const piece = request.size() / static_cast<std::size_t>(pieces) + 1;
    for (std::size_t at = 0; at < request.size(); at += piece) {
        if (at > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        (void)!::write(fd, request.data() + at, std::min(piece, request.size() - at));
    }
    std::string answer;
    char buffer[4096];
    // Reads until the server closes the connection. If it stayed open, the receive timeout set in
    // `connect_to` would make `read` fail and end the loop.
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

class AssetServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The temporary folder may itself be reached through a link, so it is made canonical
        // first. The process id keeps test processes running side by side out of each other's
        // tree.
        m_root = fs::canonical(fs::temp_directory_path()) / ("vimlo-assets-test-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "in");
        fs::create_directories(m_root / "out");
        // Twenty bytes, offsets 0 to 19, with a different character at each, so a body shows
        // exactly which range was sent: 10 to 14 is `abcde`.
        std::ofstream(m_root / "in/clip.mp4") << "0123456789abcdefghij";
        std::ofstream(m_root / "out/secret.mp4") << "secret";
        auto scope = std::make_shared<FileScope>();
        // Only `in` is allowed, with its subfolders; `out` exists but stays outside, so a 404 for
        // it is not due to a missing file.
        scope->allow_directory(m_root / "in", true);
        m_server = AssetServer::start(scope);
        ASSERT_NE(m_server, nullptr);
    }
    void TearDown() override
    {
        // The server goes first, so that it is no longer serving while its files are removed.
        m_server.reset();
        fs::remove_all(m_root);
    }
    std::string encoded(std::string const& relative) const
    {
        std::string text;
        // Only slashes are escaped. Escapes already in `relative`, such as `%2e%2e`, go out as
        // written, and joining paths with `/` does not resolve a `..`, so both reach the server.
        for (char c : (m_root / relative).string())
            text += c == '/' ? std::string("%2F") : std::string(1, c);
        return text;
    }

    fs::path m_root;
    std::unique_ptr<AssetServer> m_server;
};

struct ServeCase {
    char const* name;
    char const* relative;
    char const* headers;
    char const* status_line;
    char const* header_line; // expected among the headers, or ""
    char const* body;
};

// `WithParamInterface` adds the parameter only. `TestWithParam` would bring in `testing::Test` a
// second time next to the fixture's.
class AssetServing : public AssetServerTest, public testing::WithParamInterface<ServeCase> { };

TEST_P(AssetServing, AnswersInsideTheScopeOnly)
{
    auto const& c = GetParam();
    auto const answer = fetch(m_server->url_prefix(), encoded(c.relative), c.headers);
    auto const head_end = answer.find("\r\n\r\n");
    ASSERT_NE(head_end, std::string::npos) << answer;
    // The `+ 2` keeps the CRLF of the last header, so every header line has a CRLF on both sides
    // and the search below can match whole lines.
    std::string const head = answer.substr(0, head_end + 2);
    EXPECT_TRUE(head.starts_with(std::string(c.status_line) + "\r\n")) << head;
    if (*c.header_line) {
        EXPECT_NE(head.find(std::string("\r\n") + c.header_line + "\r\n"), std::string::npos) << head;
    }
    // The body starts after the four bytes of `\r\n\r\n`. It must be empty for the 404 and 416
    // answers.
    EXPECT_EQ(answer.substr(head_end + 4), c.body);
}

// `bytes=20-` starts just past the last offset, 19, so the answer is 416 with the size alone. The
// two paths with dots name an existing file outside the scope and get the same 404 as the direct
// request for it.
INSTANTIATE_TEST_SUITE_P(Requests, AssetServing,
    testing::Values(
        ServeCase { "whole_file", "in/clip.mp4", "", "HTTP/1.1 200 OK", "Content-Type: video/mp4", "0123456789abcdefghij" },
        ServeCase { "byte_range", "in/clip.mp4", "Range: bytes=10-14\r\n", "HTTP/1.1 206 Partial Content", "Content-Range: bytes 10-14/20", "abcde" },
        ServeCase { "open_range", "in/clip.mp4", "Range: bytes=15-\r\n", "HTTP/1.1 206 Partial Content", "Content-Length: 5", "fghij" },
        ServeCase { "range_past_end", "in/clip.mp4", "Range: bytes=20-\r\n", "HTTP/1.1 416 Range Not Satisfiable", "Content-Range: bytes */20", "" },
        ServeCase { "outside", "out/secret.mp4", "", "HTTP/1.1 404 Not Found", "", "" },
        ServeCase { "dot_dot", "in/../out/secret.mp4", "", "HTTP/1.1 404 Not Found", "", "" },
        ServeCase { "encoded_dot_dot", "in/%2e%2e/out/secret.mp4", "", "HTTP/1.1 404 Not Found", "", "" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(AssetServerTest, ClosesConnectionsThatNeverFinishTheirHeadAndServesOthersMeanwhile)
{
    // Half send nothing, half the start of a request; none finishes its head.
    auto const opened = std::chrono::steady_clock::now();
    std::vector<int> stalled;
    // These connections stay open during the requests below, so a server that waited for one head
    // at a time would not answer them.
    for (int i = 0; i < 200; ++i) {
        int const fd = connect_to(m_server->url_prefix());
        ASSERT_GE(fd, 0) << "connection " << i;
        if (i % 2 == 1)
            (void)!::write(fd, "GET /", 5);
        stalled.push_back(fd);
    }

    auto const whole = fetch(m_server->url_prefix(), encoded("in/clip.mp4"));
    EXPECT_TRUE(whole.starts_with("HTTP/1.1 200 OK\r\n")) << whole;
    EXPECT_TRUE(whole.ends_with("\r\n\r\n0123456789abcdefghij")) << whole;
    auto const part = fetch(m_server->url_prefix(), encoded("in/clip.mp4"), "Range: bytes=10-14\r\n");
    EXPECT_TRUE(part.starts_with("HTTP/1.1 206 Partial Content\r\n")) << part;
    EXPECT_TRUE(part.ends_with("\r\n\r\nabcde")) << part;
    // The head arrives in three parts with two pauses of 200 ms. Closing stalled connections must
    // not hit a client that is merely slow.
    auto const slow = fetch(m_server->url_prefix(), encoded("in/clip.mp4"), "", 3);
    EXPECT_TRUE(slow.starts_with("HTTP/1.1 200 OK\r\n")) << slow;

    // Each stalled connection is closed by the server: its read ends.
    auto const deadline = opened + std::chrono::seconds(10);
    int closed = 0;
    for (int fd : stalled) {
        // One deadline holds for the whole loop, so the waits do not add up to 200 times ten
        // seconds. Once it has passed, `left` is negative and is raised to 0, because `poll` takes
        // a negative timeout as no limit.
        auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        pollfd waiting { fd, POLLIN, 0 };
        char byte = 0;
        // A closed connection counts as readable, and `read` then gives 0, or -1 after a reset. A
        // timeout or a byte of an answer does not count as closed.
        if (::poll(&waiting, 1, static_cast<int>(std::max<long long>(left, 0))) == 1 && ::read(fd, &byte, 1) <= 0)
            ++closed;
        ::close(fd);
    }
    EXPECT_EQ(closed, 200);
}

TEST_F(AssetServerTest, RefusesAWrongSecret)
{
    std::string prefix = m_server->url_prefix();
    // The prefix ends in a slash, so `size() - 2` is the last character of the secret. Swapping in
    // `1` for `0`, and `0` for anything else, changes it whatever it was and keeps the length.
    prefix[prefix.size() - 2] = prefix[prefix.size() - 2] == '0' ? '1' : '0';
    auto const answer = fetch(prefix, encoded("in/clip.mp4"));
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404 Not Found\r\n")) << answer;
}

} // namespace
} // namespace vimlo::shell
