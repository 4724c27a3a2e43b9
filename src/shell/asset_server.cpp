/*
 * Answers GET and HEAD requests for local files over loopback HTTP, one request per connection.
 * start() prepares the secret, the listening socket and a wake pipe; the constructor then launches
 * reader_loop(), which polls these together with the connections whose request head is still
 * incomplete. A complete head goes through hand_over() to a detached thread, where serve() checks
 * the target against secret and scope, works out the byte range and sends the file. Serving
 * threads share the scope and the counter but hold no pointer to the server, so its destructor
 * waits for the reader thread alone.
 */
#include "shell/asset_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <system_error>
#include <deque>
#include <fmt/format.h>
#include <vector>

namespace vimlo::shell {

namespace fs = std::filesystem;

namespace {

// Checked after a read has been appended, so a head can pass it by up to one 4096-byte buffer; a
// head completed by that same read is still served.
constexpr std::size_t max_request_bytes = 16 * 1024;

// Gives 16 random bytes as 32 lowercase hex digits, or an empty string when the system call fails,
// which makes start() give up.
std::string make_secret()
{
    unsigned char bytes[16] {};
    std::size_t filled = 0;
    // getrandom() may deliver fewer bytes than asked or be interrupted by a signal, so the loop
    // goes on from `filled` until the array is full.
    while (filled < sizeof bytes) {
        ssize_t const got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {};
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string secret;
    for (unsigned char b : bytes)
        secret += fmt::format("{:02x}", b);
    return secret;
}

// Takes digits of either case; -1 marks any other character, since 0 is a valid digit value.
int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lower(std::string text)
{
    // The parameter is unsigned because std::tolower() is undefined for negative values, which
    // non-ASCII bytes have where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Judged by the extension alone, in any case: "CLIP.MP4" gives video/mp4. The content is not
// looked at.
std::string content_type_of(fs::path const& path)
{
    auto const extension = lower(path.extension().string());
    if (extension == ".mp4" || extension == ".m4v")
        return "video/mp4";
    if (extension == ".webm")
        return "video/webm";
    if (extension == ".gif")
        return "image/gif";
    if (extension == ".png")
        return "image/png";
    if (extension == ".jpg" || extension == ".jpeg")
        return "image/jpeg";
    if (extension == ".bmp")
        return "image/bmp";
    if (extension == ".webp")
        return "image/webp";
    if (extension == ".wav")
        return "audio/wav";
    if (extension == ".json")
        return "application/json";
    return "application/octet-stream";
}

// Needs a blocking socket: EAGAIN from a full send buffer would count as failure here. False means
// that part of the data may already have gone out.
bool send_all(int fd, std::string_view data)
{
    while (!data.empty()) {
        // With MSG_NOSIGNAL, a peer that has closed makes send() fail with EPIPE instead of
        // raising SIGPIPE, which by default ends the process.
        ssize_t const sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// `extra_headers` goes in as it stands, so each line in it must end with its own "\r\n". A failed
// send is ignored, as nothing more follows on this connection.
void send_status(int fd, int status, std::string_view reason, std::string const& extra_headers = {})
{
    send_all(fd, fmt::format("HTTP/1.1 {} {}\r\nContent-Length: 0\r\n{}Connection: close\r\n\r\n", status, reason, extra_headers));
}

// `name` must be lowercase, because only the header's own name is lowered before the comparison.
// The first match wins, and an absent header looks the same as an empty one.
std::string header_value(std::string const& head, std::string const& name)
{
    // The first line break ends the request line, so the search for headers starts behind it. The
    // empty line stops the search, which keeps later bytes from being read as headers.
    std::size_t line_start = head.find("\r\n");
    while (line_start != std::string::npos) {
        line_start += 2;
        std::size_t const line_end = head.find("\r\n", line_start);
        if (line_end == std::string::npos || line_end == line_start)
            break;
        std::string const line = head.substr(line_start, line_end - line_start);
        std::size_t const colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == name) {
            std::size_t begin = colon + 1;
            while (begin < line.size() && (line[begin] == ' ' || line[begin] == '\t'))
                ++begin;
            return line.substr(begin);
        }
        line_start = line_end;
    }
    return {};
}

// Searches the whole text each time, so an end marker split between two reads is still found.
bool head_complete(std::string const& head)
{
    return head.find("\r\n\r\n") != std::string::npos;
}

void serve(int fd, std::string const& head, FileScope const& scope, std::string const& secret)
{
    // In "GET /s/a HTTP/1.1" the spaces are at 3 and 8, so the target is the 4 characters from 4
    // on: "/s/a". A line without both spaces is answered 400.
    std::size_t const method_end = head.find(' ');
    std::size_t const target_end = method_end == std::string::npos ? std::string::npos : head.find(' ', method_end + 1);
    if (target_end == std::string::npos)
        return send_status(fd, 400, "Bad Request");
    std::string const method = head.substr(0, method_end);
    std::string const target = head.substr(method_end + 1, target_end - method_end - 1);
    if (method != "GET" && method != "HEAD")
        return send_status(fd, 405, "Method Not Allowed", "Allow: GET, HEAD\r\n");

    // A wrong secret, a broken encoding and a path the scope does not resolve all get the same
    // 404, so the reply does not tell which it was.
    auto const requested = asset_path_of_target(target, secret);
    fs::path const file = requested ? scope.resolve(*requested) : fs::path {};
    if (file.empty())
        return send_status(fd, 404, "Not Found");

    // O_NOFOLLOW makes the open fail if the last part of the resolved path has become a symbolic
    // link since the scope judged it.
    FileDescriptor input(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat info {};
    // Asking the open descriptor, not the path, ties type and size to the very file that is sent,
    // even if the name is replaced meanwhile. Folders and devices end here as 404.
    if (!input.is_open() || ::fstat(input.fd(), &info) != 0 || !S_ISREG(info.st_mode))
        return send_status(fd, 404, "Not Found");
    auto const size = static_cast<std::uint64_t>(info.st_size);

    auto const range = parse_range_header(header_value(head, "range"), size);
    if (range.kind == RangeKind::Unsatisfiable)
        return send_status(fd, 416, "Range Not Satisfiable", fmt::format("Content-Range: bytes */{}\r\n", size));

    // The defaults send the whole file; they also hold for a Range header that is absent or that
    // parse_range_header() does not accept.
    std::uint64_t first = 0;
    std::uint64_t length = size;
    std::string status_line = "HTTP/1.1 200 OK\r\n";
    std::string range_header;
    if (range.kind == RangeKind::Satisfiable) {
        first = range.range.first;
        // Both ends are inclusive, hence the + 1: bytes 0 to 99 are 100 bytes.
        length = range.range.last - range.range.first + 1;
        status_line = "HTTP/1.1 206 Partial Content\r\n";
        range_header = fmt::format("Content-Range: bytes {}-{}/{}\r\n", range.range.first, range.range.last, size);
    }
    // no-store: the region still keeps its name while its content changes with every grab.
    std::string const response_head = fmt::format("{}Content-Type: {}\r\nContent-Length: {}\r\n{}"
                                                  "Accept-Ranges: bytes\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n",
        status_line, content_type_of(file), length, range_header);
    // HEAD gets the same headers as GET, Content-Length included, but no body.
    if (!send_all(fd, response_head) || method == "HEAD")
        return;

    auto offset = static_cast<off_t>(first);
    std::uint64_t remaining = length;
    // sendfile() advances `offset` itself, so after a partial send only `remaining` needs
    // adjusting. One call asks for at most 1 MiB.
    while (remaining > 0) {
        std::size_t const chunk = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, 1 << 20));
        ssize_t const sent = ::sendfile(fd, input.fd(), &offset, chunk);
        if (sent < 0 && errno == EINTR)
            continue;
        // Zero means the file has become shorter than fstat() reported; without this return the
        // loop would never end.
        if (sent <= 0)
            return; // the player closes connections it no longer needs
        remaining -= static_cast<std::uint64_t>(sent);
    }
}

// Accepts decimal digits only: from_chars() takes no sign or space for an unsigned type and
// reports overflow, and the check of `end` refuses leftovers as in "12x".
std::optional<std::uint64_t> parse_number(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    auto const [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

// Gives None for a value it does not accept, and Unsatisfiable for a readable range that selects
// no byte. With a size of 1000, "bytes=200-" gives 200 to 999, "bytes=-100" gives 900 to 999, and
// "bytes=1000-" is Unsatisfiable.
RangeRequest parse_range_header(std::string const& value, std::uint64_t size)
{
    std::string_view text = value;
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    if (!text.starts_with("bytes="))
        return {};
    text.remove_prefix(6);
    if (text.find(',') != std::string_view::npos)
        return {}; // several ranges: the whole file is the simpler correct answer
    std::size_t const dash = text.find('-');
    if (dash == std::string_view::npos)
        return {};
    auto const first_text = text.substr(0, dash);
    auto const last_text = text.substr(dash + 1);

    if (first_text.empty()) {
        auto const suffix = parse_number(last_text);
        if (!suffix)
            return {};
        if (*suffix == 0 || size == 0)
            return { RangeKind::Unsatisfiable, {} };
        // A suffix longer than the file means the whole file; the limit also keeps `size - length`
        // from wrapping below zero.
        std::uint64_t const length = std::min(*suffix, size);
        return { RangeKind::Satisfiable, { size - length, size - 1 } };
    }
    auto const first = parse_number(first_text);
    if (!first)
        return {};
    // An empty file has no last byte, so 0 stands in to avoid wrapping; the check of `*first`
    // against `size` then rejects every range.
    std::uint64_t last = size == 0 ? 0 : size - 1;
    if (!last_text.empty()) {
        auto const given = parse_number(last_text);
        if (!given || *given < *first)
            return {};
        last = std::min(*given, last);
    }
    // Also catches a start beyond the limited end: "bytes=1200-1300" of 1000 bytes has `last` cut
    // to 999 by now.
    if (*first >= size)
        return { RangeKind::Unsatisfiable, {} };
    return { RangeKind::Satisfiable, { *first, last } };
}

// The rest after the secret must decode to an absolute path: "%2Fhome%2Fa.mp4" gives
// "/home/a.mp4". Whether that file may be read is left to the scope.
std::optional<fs::path> asset_path_of_target(std::string const& target, std::string const& secret)
{
    std::string const prefix = "/" + secret + "/";
    if (secret.empty() || !target.starts_with(prefix))
        return std::nullopt;
    std::string_view encoded = std::string_view(target).substr(prefix.size());
    // Cut before decoding, so that an encoded "%3F" or "%23" stays part of the file name.
    if (auto const query = encoded.find_first_of("?#"); query != std::string_view::npos)
        encoded = encoded.substr(0, query);

    // Decoded exactly once: "%252e" stays the name "%2e", never "."; ".." that survives
    // decoding is harmless because the scope judges the canonical path.
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        if (c == '%') {
            // A "%" too close to the end yields -1 without reading past it. "%20" gives 2 * 16 + 0
            // = 32, a space.
            int const high = i + 1 < encoded.size() ? hex_value(encoded[i + 1]) : -1;
            int const low = i + 2 < encoded.size() ? hex_value(encoded[i + 2]) : -1;
            if (high < 0 || low < 0)
                return std::nullopt;
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        // A NUL would end the path early once it is passed to open() as a C string.
        if (c == '\0')
            return std::nullopt;
        decoded.push_back(c);
    }
    if (decoded.empty() || decoded.front() != '/')
        return std::nullopt;
    return fs::path(decoded);
}

std::unique_ptr<AssetServer> AssetServer::start(std::shared_ptr<FileScope const> scope, Limits limits)
{
    std::string secret = make_secret();
    if (secret.empty())
        return nullptr;
    // Non-blocking, because reader_loop() accepts until EAGAIN; a blocking listener would hold the
    // reader there.
    FileDescriptor listener(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.is_open())
        return nullptr;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener.fd(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener.fd(), 128) != 0)
        return nullptr;
    // Port 0 left the choice to the system, so the real port has to be read back for url_prefix().
    socklen_t length = sizeof address;
    if (::getsockname(listener.fd(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return nullptr;
    // The destructor writes to this pipe to end a poll() that may have no timeout.
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return nullptr;
    return std::unique_ptr<AssetServer>(new AssetServer(std::move(listener), FileDescriptor(wake[0]), FileDescriptor(wake[1]),
        ntohs(address.sin_port), std::move(secret), std::move(scope), limits));
}

// The thread starts inside the initializer list and uses the other members at once, so `m_reader`
// must stay the last member declared in the class.
AssetServer::AssetServer(FileDescriptor listener, FileDescriptor wake_read, FileDescriptor wake_write, std::uint16_t port, std::string secret,
    std::shared_ptr<FileScope const> scope, Limits limits)
    : m_listener(std::move(listener))
    , m_wake_read(std::move(wake_read))
    , m_wake_write(std::move(wake_write))
    , m_port(port)
    , m_secret(std::move(secret))
    , m_scope(std::move(scope))
    , m_limits(limits)
    , m_reader([this] { reader_loop(); })
{
}

AssetServer::~AssetServer()
{
    char const stop = 1;
    (void)!::write(m_wake_write.fd(), &stop, 1);
    // The reader uses the members, so it must have ended before they are destroyed.
    m_reader.join();
}

std::string AssetServer::url_prefix() const
{
    return fmt::format("http://127.0.0.1:{}/{}/", m_port, m_secret);
}

// One thread reads every connection's request head without blocking; a connection whose head
// is not complete by its deadline, or that sends more than a head can hold, is closed.
void AssetServer::reader_loop()
{
    // The deadline is set on accept and not extended by later data, so sending slowly gains no
    // time.
    struct Waiting {
        FileDescriptor fd;
        std::string head;
        std::chrono::steady_clock::time_point deadline;
    };
    std::deque<Waiting> waiting; // oldest first, so also soonest deadline first
    std::vector<pollfd> polled;
    for (;;) {
        auto const now = std::chrono::steady_clock::now();
        while (!waiting.empty() && waiting.front().deadline <= now)
            waiting.pop_front();
        int timeout_ms = -1;
        if (!waiting.empty()) {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(waiting.front().deadline - now).count();
            // The cast to milliseconds drops fractions, so 0.4 ms left would become 0 and poll()
            // would return at once, over and over; the added 1 rounds up. An early wake-up does no
            // harm, as the next round computes the time again.
            timeout_ms = static_cast<int>(std::clamp<long long>(left + 1, 1, 60'000));
        }
        // Slot 0 is the wake pipe, slot 1 the listener, and `waiting[i]` sits in slot i + 2.
        polled.clear();
        polled.push_back({ m_wake_read.fd(), POLLIN, 0 });
        polled.push_back({ m_listener.fd(), POLLIN, 0 });
        for (auto const& connection : waiting)
            polled.push_back({ connection.fd.fd(), POLLIN, 0 });
        if (::poll(polled.data(), polled.size(), timeout_ms) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (polled[0].revents != 0)
            return;

        // Read the waiting connections first: the indexes of `polled` follow `waiting` as it is.
        std::vector<bool> done(waiting.size(), false);
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            // Hang-ups and errors also set `revents`; recv() then reports them as 0 or a failure,
            // and the connection is dropped.
            if (polled[i + 2].revents == 0)
                continue;
            auto& connection = waiting[i];
            char buffer[4096];
            ssize_t const got = ::recv(connection.fd.fd(), buffer, sizeof buffer, 0);
            if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            if (got <= 0) {
                done[i] = true;
                continue;
            }
            connection.head.append(buffer, static_cast<std::size_t>(got));
            if (head_complete(connection.head)) {
                hand_over(std::move(connection.fd), std::move(connection.head));
                // Only marked here, because erasing the entry now would shift the indexes that the
                // rest of this pass relies on.
                done[i] = true;
            } else if (connection.head.size() > max_request_bytes) {
                done[i] = true;
            }
        }
        std::deque<Waiting> kept;
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if (!done[i])
                kept.push_back(std::move(waiting[i]));
        }
        waiting = std::move(kept);

        if (polled[1].revents == 0)
            continue;
        for (;;) {
            int const client = ::accept4(m_listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (client < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // Out of descriptors: each retry gives up one waiting connection, so the retries
                // end at the latest when none is left.
                if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
                    waiting.pop_front(); // make room for the newer connection
                    continue;
                }
                break; // EAGAIN: no more for now
            }
            if (waiting.size() >= m_limits.waiting)
                waiting.pop_front();
            waiting.push_back({ FileDescriptor(client), {}, std::chrono::steady_clock::now() + m_limits.head_deadline });
        }
    }
}

// A complete request head is answered on a thread of its own: the answer may be a whole
// recording, sent as fast as the player reads it.
void AssetServer::hand_over(FileDescriptor client, std::string head)
{
    // serve() relies on calls that wait for the peer; left non-blocking, a full send buffer would
    // cut the answer short.
    int const flags = ::fcntl(client.fd(), F_GETFL);
    if (flags < 0 || ::fcntl(client.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0)
        return;
    // fetch_add() returns the count before this request: with a limit of 128, the 128th sees 127
    // and goes on, while the next sees 128, gives its place back and is answered 503.
    if (m_serving->fetch_add(1) >= m_limits.serving) {
        m_serving->fetch_sub(1);
        send_status(client.fd(), 503, "Service Unavailable", "Retry-After: 1\r\n");
        return;
    }
    // The scope and the count are shared, so a connection may outlive the server object.
    try {
        std::thread([fd = std::move(client), head = std::move(head), scope = m_scope, secret = m_secret, serving = m_serving] {
            serve(fd.fd(), head, *scope, secret);
            serving->fetch_sub(1);
        }).detach();
    } catch (std::system_error const&) {
        // No thread to be had: the connection went with the lambda and is closed.
        m_serving->fetch_sub(1);
    }
}

} // namespace vimlo::shell
