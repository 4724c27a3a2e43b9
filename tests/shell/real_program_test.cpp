// The real program under the test X server: its windows, the page bridge, the asset protocol
// and the global hotkeys, driven through a test page and real key presses.

#include "library/recordings_list.h"
#include "platform/audio.h"
#include "recorder/wav_header.h"
#include "support/capture_children.h"
#include "support/fake_program.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/root_paint.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// The page reports each finding as one line through the test hook's handler.
constexpr char const* test_page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>bridge test</title></head>
<body style="background:#2050a0;color:#fff;font:24px sans-serif"><div data-vimlo-drag-region>bridge test</div>
<script>
const report = (text) => window.webkit.messageHandlers.vimloTest.postMessage(String(text));
const bridge = window.vimlo;
const folder = VIDEOS;
report("boot " + bridge.label + " " + location.origin);
if (bridge.label === "main") {
  report("storage " + localStorage.getItem("kept"));
  localStorage.setItem("kept", "from-an-earlier-run");
}
function image(name, path) {
  const element = new Image();
  element.onload = () => report("image " + name + " loaded");
  element.onerror = () => report("image " + name + " refused");
  element.src = typeof path === "string" && path.startsWith("http") ? path : bridge.assetUrl(path);
}
function video(name, path) {
  const element = document.createElement("video");
  element.muted = true;
  element.preload = "auto";
  element.onloadedmetadata = () => { report("video " + name + " duration " + element.duration.toFixed(1)); element.currentTime = 2.5; };
  element.onseeked = () => report("video " + name + " seeked " + element.currentTime.toFixed(1));
  element.onerror = () => report("video " + name + " refused");
  element.src = bridge.assetUrl(path);
  document.body.appendChild(element);
}
report("composited " + bridge.label + " " + document.documentElement.dataset.composited);
if (bridge.label === "regionframe") {
  // As the program's own outline page: transparent, a 4 px band drawn just outside the region.
  document.body.style.background = "transparent";
  let box = null;
  bridge.listen("regionframe://show", (p) => {
    box = box || document.body.appendChild(document.createElement("div"));
    Object.assign(box.style, { position: "fixed", boxSizing: "border-box", border: "4px solid #ff00ff",
      left: (p.x - p.monX - 4) + "px", top: (p.y - p.monY - 4) + "px", width: (p.w + 8) + "px", height: (p.h + 8) + "px" });
    requestAnimationFrame(() => report("regionframe drew"));
  });
  bridge.listen("regionframe://hide", () => { if (box) box.remove(); box = null; });
}
if (bridge.label === "main") {
  let frameShown = false;
  bridge.listen("regionframe://show", (payload) => report("event regionframe://show " + JSON.stringify(payload)));
  bridge.listen("vimlo://hotkey", (action) => {
    report("event vimlo://hotkey " + JSON.stringify(action));
    if (action === "toggle-record" && frameShown)
      bridge.invoke("hide_region_frame", {}).then((v) => report("answer hide_region_frame " + JSON.stringify(v)));
    else if (action === "toggle-record")
      bridge.invoke("show_region_frame", { x: 100, y: 50, width: 640, height: 360 }).then((v) => report("answer show_region_frame " + JSON.stringify(v)));
    if (action === "toggle-record")
      frameShown = !frameShown;
    if (action === "toggle-pause")
      bridge.window.close();
  });
  bridge.invoke("no_such_command", {}).catch((error) => report("error " + JSON.stringify(error)));
  image("inside", folder + "/still.png");
  image("outside", OUTSIDE + "/still.png");
  image("dot-dot", folder + "/../../outside/still.png");
  image("symlink-out", folder + "/link.png");
  image("encoded-dot-dot", bridge.assetUrl(folder + "/still.png").replace("still.png", "%2e%2e%2F%2e%2e%2Foutside%2Fstill.png"));
  video("inside", folder + "/clip.mp4");
  video("outside", OUTSIDE + "/clip.mp4");
  video("dot-dot", folder + "/../../outside/clip.mp4");
  video("symlink-out", folder + "/link.mp4");
}
</script></body></html>
)HTML";

void replace_all(std::string& text, std::string const& from, std::string const& to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

std::string quoted(fs::path const& path)
{
    return "\"" + path.string() + "\"";
}

int run(std::string const& command)
{
    return std::system(command.c_str());
}

std::string output_of(std::string const& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        ::pclose(pipe);
    }
    return text;
}

class RealProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the test services (scripts/with-services)";
        m_root = fs::canonical(fs::temp_directory_path()) / ("vimlo-real-" + std::to_string(::getpid()));
        m_home = m_root / "home";
        fs::path const videos = m_home / "Videos/Vimlo";
        fs::path const outside = m_root / "outside";
        fs::create_directories(videos);
        fs::create_directories(outside);
        fs::create_directories(m_root / "page");
        fs::create_directories(m_root / "tmp");
        ASSERT_EQ(run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=320x240:rate=30 -t 4 -c:v libx264 -pix_fmt yuv420p "
                      "-movflags +faststart " + quoted(videos / "clip.mp4")), 0);
        ASSERT_EQ(run("ffmpeg -loglevel error -y -f lavfi -i testsrc=size=64x64 -frames:v 1 " + quoted(videos / "still.png")), 0);
        fs::copy_file(videos / "clip.mp4", outside / "clip.mp4");
        fs::copy_file(videos / "still.png", outside / "still.png");
        fs::create_symlink(outside / "clip.mp4", videos / "link.mp4");
        fs::create_symlink(outside / "still.png", videos / "link.png");

        std::string page = test_page;
        replace_all(page, "VIDEOS", quoted(videos));
        replace_all(page, "OUTSIDE", quoted(outside));
        std::ofstream(m_root / "page/index.html") << page;
    }

    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_output >= 0)
            ::close(m_output);
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    enum class Page { Test, Embedded };

    void start(Page page = Page::Test)
    {
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
        std::vector<std::string> environment { "HOME=" + m_home.string(), "TMPDIR=" + (m_root / "tmp").string(),
            "XDG_DATA_HOME=" + (m_home / ".local/share").string(), "XDG_CACHE_HOME=" + (m_home / ".cache").string(),
            // Xvfb has no GPU buffers; the web view then draws through shared memory.
            "WEBKIT_DMABUF_RENDERER_DISABLE_GBM=1" };
        if (page == Page::Test)
            environment.push_back("VIMLO_TEST_PAGE=" + (m_root / "page").string());
        for (char** variable = environ; *variable; ++variable) {
            std::string const entry = *variable;
            if (entry.starts_with("PATH=") && !m_path_first.empty())
                environment.push_back("PATH=" + m_path_first.string() + ":" + entry.substr(5));
            else if (!entry.starts_with("HOME=") && !entry.starts_with("TMPDIR=") && !entry.starts_with("XDG_DATA_HOME=") && !entry.starts_with("XDG_CACHE_HOME=")
                && !entry.starts_with("VIMLO_TEST_PAGE="))
                environment.push_back(entry);
        }
        std::vector<char*> envp;
        for (auto& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = std::string(VIMLO_BINARY_DIR) + "/vimlo";
        char* argv[] = { program.data(), nullptr };
        ASSERT_EQ(posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_fds[1]);
        m_output = pipe_fds[0];
    }

    // Reads the program's report lines until every expected one has come. The deadline only
    // keeps a broken build from hanging the suite.
    void expect_lines(std::set<std::string> expected)
    {
        auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!expected.empty() && std::chrono::steady_clock::now() < deadline) {
            auto line = next_line(deadline);
            if (!line)
                break;
            expected.erase(*line);
        }
        for (auto const& missing : expected)
            ADD_FAILURE() << "no line: " << missing << "\nseen:\n" << m_seen;
    }

    std::optional<std::string> next_line(std::chrono::steady_clock::time_point deadline)
    {
        for (;;) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                m_seen += line + "\n";
                if (line.starts_with("vimlo-test: "))
                    return line.substr(12);
                continue;
            }
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            pollfd fd { m_output, POLLIN, 0 };
            if (::poll(&fd, 1, static_cast<int>(left)) <= 0)
                return std::nullopt;
            char chunk[4096];
            ssize_t const got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // The ids of the windows titled like the program's. Debian's xdotool ends with an X error
    // when any window is destroyed while it walks the tree, whatever it searches for; it is
    // then asked again.
    static std::string program_window_ids()
    {
        std::string ids;
        for (int attempt = 0; attempt < 20; ++attempt) {
            ids = output_of("xdotool search --name 'Vimlo' 2>&1");
            if (ids.find("X Error") == std::string::npos)
                return ids;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

    // "IsViewable" or "IsUnMapped" and the geometry of the window with exactly this title.
    static std::string window_state(std::string const& title)
    {
        std::string const ids = program_window_ids();
        std::size_t start = 0;
        for (std::size_t end; (end = ids.find('\n', start)) != std::string::npos; start = end + 1) {
            std::string const id = ids.substr(start, end - start);
            if (output_of("xdotool getwindowname " + id) != title + "\n")
                continue;
            return output_of("xwininfo -id " + id + " | grep -E 'Map State|Absolute|Width|Height' | tr -s ' ' | tr '\\n' ' '");
        }
        return "missing";
    }

    int wait_for_exit()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return status;
    }

    fs::path m_root;
    fs::path m_home;
    pid_t m_pid { -1 };
    int m_output { -1 };
    std::string m_buffer;
    std::string m_seen;
    fs::path m_path_first; // a folder searched for programs before the search path, when set
};

TEST_F(RealProgram, ServesThePageBridgesCommandsEventsAssetsAndHotkeys)
{
    start();
    expect_lines({
        "boot main vimlo://app",
        "boot regionframe vimlo://app",
        "storage null",
        "error \"Command no_such_command not found\"",
        "image inside loaded",
        "image outside refused",
        "image dot-dot refused",
        "image symlink-out refused",
        "image encoded-dot-dot refused",
        "video inside duration 4.0",
        "video inside seeked 2.5",
        "video outside refused",
        "video dot-dot refused",
        "video symlink-out refused",
    });
    EXPECT_NE(window_state("Vimlo").find("IsViewable"), std::string::npos);
    EXPECT_NE(window_state("Vimlo Region").find("IsUnMapped"), std::string::npos);

    ASSERT_EQ(run("xdotool key ctrl+alt+r"), 0);
    expect_lines({
        "event vimlo://hotkey \"toggle-record\"",
        "event regionframe://show {\"h\":360,\"monX\":0,\"monY\":0,\"w\":640,\"x\":100,\"y\":50}",
        "answer show_region_frame null",
    });
    std::string const frame = window_state("Vimlo Region");
    EXPECT_NE(frame.find("IsViewable"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Width: 1920"), std::string::npos) << frame;
    EXPECT_NE(frame.find("Height: 1080"), std::string::npos) << frame;

    // The page closes main on the next hotkey; with no window left to see, the program runs
    // its exit hook and ends.
    ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
    expect_lines({ "event vimlo://hotkey \"toggle-pause\"" });
    int const status = wait_for_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ::close(m_output);
    m_output = -1;
    m_buffer.clear();

    // The page's local storage lives in the per-user data folder from one run to the next.
    start();
    expect_lines({ "boot main vimlo://app", "storage from-an-earlier-run" });
    ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
    int const second = wait_for_exit();
    EXPECT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0) << second;
}

// The colours of `frames` frames that ffmpeg's x11grab records of a rectangle of the screen,
// as packed RGB bytes, frame after frame.
std::string record_screen(int x, int y, int width, int height, int frames)
{
    std::string const command = "ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size " + std::to_string(width) + "x"
        + std::to_string(height) + " -i " + std::string(std::getenv("DISPLAY")) + "+" + std::to_string(x) + "," + std::to_string(y)
        + " -frames:v " + std::to_string(frames) + " -f rawvideo -pix_fmt rgb24 -";
    std::string bytes;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[65536];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            bytes.append(buffer, got);
        ::pclose(pipe);
    }
    return bytes;
}

// How many pixels of packed RGB bytes are not this 0xRRGGBB colour (each channel within 8).
std::size_t pixels_other_than(std::string const& rgb, std::uint32_t colour)
{
    int const want[3] = { static_cast<int>(colour >> 16 & 0xff), static_cast<int>(colour >> 8 & 0xff), static_cast<int>(colour & 0xff) };
    std::size_t other = 0;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (std::abs(static_cast<unsigned char>(rgb[i + static_cast<std::size_t>(c)]) - want[c]) > 8) {
                ++other;
                break;
            }
        }
    }
    return other;
}

TEST_F(RealProgram, TheRegionOutlineLetsTheRecordedRegionShowTheScreen)
{
    // Nothing composites here (openbox alone), so whatever of the outline window covers the
    // region is recorded as it is painted.
    std::uint32_t const desktop = 0x2a7f62;
    std::uint32_t const outline = 0xff00ff;
    test::set_root_background(desktop);
    start();
    expect_lines({ "boot main vimlo://app", "boot regionframe vimlo://app", "composited main false", "composited regionframe false" });

    // The region is 100, 50, 640 by 360; main, centred, covers its lower right part, so the
    // part above and left of main is recorded.
    int const x = 104, y = 54, width = 392, height = 176;
    ASSERT_EQ(pixels_other_than(record_screen(x, y, width, height, 1), desktop), 0u) << "the desktop is not painted";
    ASSERT_EQ(run("xdotool key ctrl+alt+r"), 0);
    expect_lines({ "answer show_region_frame null", "regionframe drew" });
    // The band outside the region shows the outline once the window has painted.
    auto const drawn_by = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (pixels_other_than(record_screen(97, 200, 2, 2, 1), outline) != 0 && std::chrono::steady_clock::now() < drawn_by)
        ::usleep(100'000);
    EXPECT_EQ(pixels_other_than(record_screen(97, 200, 2, 2, 1), outline), 0u) << "no outline left of the region";
    EXPECT_EQ(pixels_other_than(record_screen(300, 47, 2, 2, 1), outline), 0u) << "no outline above the region";
    std::size_t const frames = 10;
    std::string const with_outline = record_screen(x, y, width, height, frames);
    ASSERT_EQ(with_outline.size(), frames * width * height * 3);
    EXPECT_EQ(pixels_other_than(with_outline, desktop), 0u) << "the recorded region is not the desktop behind it";
    // Outside the band the window lets the desktop through too.
    EXPECT_EQ(pixels_other_than(record_screen(40, 600, 64, 64, 1), desktop), 0u);

    ASSERT_EQ(run("xdotool key ctrl+alt+r"), 0);
    expect_lines({ "answer hide_region_frame null" });
    std::string const without_outline = record_screen(x, y, width, height, frames);
    ASSERT_EQ(without_outline.size(), frames * width * height * 3);
    EXPECT_EQ(pixels_other_than(without_outline, desktop), 0u);
    EXPECT_EQ(pixels_other_than(record_screen(97, 200, 2, 2, 1), desktop), 0u) << "the outline stayed";
}

// The window of a process with its place on the screen, once the window manager shows it.
struct ShownWindow {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

std::optional<ShownWindow> shown_window_of(::Display* display, pid_t pid)
{
    auto const property = [&](::Window window, char const* name, Atom type) {
        Atom actual {};
        int format {};
        unsigned long count {}, rest {};
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4096, False, type, &actual, &format, &count, &rest, &data)
                == Success
            && data && format == 32)
            values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    };
    ::Window const root = DefaultRootWindow(display);
    for (unsigned long const window : property(root, "_NET_CLIENT_LIST", XA_WINDOW)) {
        auto const owner = property(window, "_NET_WM_PID", XA_CARDINAL);
        XWindowAttributes attributes {};
        if (owner.size() != 1 || static_cast<pid_t>(owner[0]) != pid || !XGetWindowAttributes(display, window, &attributes)
            || attributes.map_state != IsViewable || attributes.width < 100)
            continue;
        int x = 0;
        int y = 0;
        ::Window child {};
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child);
        return ShownWindow { x, y, attributes.width, attributes.height };
    }
    return std::nullopt;
}

// What the screen shows where a window is, every 4th pixel of every 4th row.
struct Look {
    std::size_t samples { 0 };
    std::size_t black { 0 };
    std::size_t desktop { 0 };        // as what lies behind the window
    std::size_t other_than_base { 0 }; // anything but the page's background colour
    bool text { false };              // a bright pixel: the page's text or its record button
    std::uint32_t centre { 0 };
};

std::optional<Look> look_at(::Display* display, ShownWindow const& window, std::uint32_t desktop, std::uint32_t base)
{
    XImage* image = XGetImage(display, DefaultRootWindow(display), window.x, window.y, static_cast<unsigned>(window.width),
        static_cast<unsigned>(window.height), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    auto const channel = [](std::uint32_t rgb, int shift) { return static_cast<int>(rgb >> shift & 0xff); };
    Look look;
    look.centre = static_cast<std::uint32_t>(XGetPixel(image, window.width / 2, window.height / 2) & 0xffffff);
    for (int y = 0; y < window.height; y += 4) {
        for (int x = 0; x < window.width; x += 4) {
            auto const pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xffffff);
            ++look.samples;
            bool dark = true;
            bool base_colour = true;
            for (int shift : { 16, 8, 0 }) {
                dark = dark && channel(pixel, shift) <= 4;
                base_colour = base_colour && std::abs(channel(pixel, shift) - channel(base, shift)) <= 3;
                look.text = look.text || channel(pixel, shift) > 150;
            }
            look.black += dark;
            look.desktop += pixel == desktop;
            look.other_than_base += !base_colour;
        }
    }
    XDestroyImage(image);
    return look;
}

int ignore_x_errors(::Display*, XErrorEvent*) { return 0; }

// Nothing composites on the test screen, so a window's transparent pixels would show black.
// From the moment the main window shows until the home screen has drawn, the screen shows the
// page's background colour where the window is; after that, the page.
TEST_F(RealProgram, TheWindowShowsThePageColourFromItsFirstLookNeverBlack)
{
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSetErrorHandler(ignore_x_errors); // the window may change between two calls
    std::uint32_t const desktop = 0x2a7f62;
    std::uint32_t const base = 0x0b0d14; // the default theme's base colour
    test::set_root_background(desktop);
    auto const started = std::chrono::steady_clock::now();
    auto const seconds = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); };
    start(Page::Embedded);

    std::optional<double> shown_at;
    std::optional<double> drawn_at;
    int looks = 0;
    while (seconds() < 60 && (!drawn_at || seconds() < *drawn_at + 1.0)) {
        ::usleep(5'000);
        auto const window = shown_window_of(display, m_pid);
        auto const look = window ? look_at(display, *window, desktop, base) : std::nullopt;
        if (!look)
            continue;
        double const at = seconds();
        ++looks;
        EXPECT_LT(look->black * 100, look->samples) << "black where the window is at " << at << " s";
        // Mapped but not painted yet, the window still shows the desktop behind it.
        if (look->desktop == look->samples && !shown_at)
            continue;
        shown_at = shown_at.value_or(at);
        if (look->text)
            drawn_at = drawn_at.value_or(at);
        else
            EXPECT_EQ(look->other_than_base, 0u) << "the window shows neither the page nor its colour at " << at << " s, in "
                                                 << look->other_than_base << " of " << look->samples << " samples; the centre is "
                                                 << std::hex << look->centre << std::dec;
    }
    XCloseDisplay(display);
    ASSERT_TRUE(shown_at) << "the main window never showed";
    ASSERT_TRUE(drawn_at) << "the home screen never drew";
    std::printf("shown at %.2f s, the home screen drawn at %.2f s, %d looks\n", *shown_at, *drawn_at, looks);
}

// The page receives an answer in the bytes the dispatcher's writer made: a record keeps the
// order of its members, the same line vimlo-invoke prints.
TEST_F(RealProgram, AnswersThePageInTheWritersBytes)
{
    std::ofstream(m_root / "page/index.html") << R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>answer test</title></head><body><script>
const report = (text) => window.webkit.messageHandlers.vimloTest.postMessage(String(text));
report("boot " + window.vimlo.label);
if (window.vimlo.label === "main")
  window.vimlo.invoke("list_monitors", {}).then((value) => { report("answer " + JSON.stringify(value)); window.vimlo.window.close(); });
</script></body></html>
)HTML";
    std::string const invoked = output_of("echo '{\"cmd\":\"list_monitors\"}' | " VIMLO_INVOKE_PATH);
    ASSERT_TRUE(invoked.starts_with("{\"ok\":[{\"id\":") && invoked.ends_with("}\n")) << invoked;
    std::string const value = invoked.substr(6, invoked.size() - 8);

    start();
    expect_lines({ "boot main", "answer " + value });
    int const status = wait_for_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// A page that records the whole screen and reports each step: WAIT milliseconds after the
// start it pauses when PAUSE is true (and waits a second), then closes its window when CLOSE is.
constexpr char const* recording_page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>recording test</title></head><body><script>
const report = (text) => window.webkit.messageHandlers.vimloTest.postMessage(String(text));
const bridge = window.vimlo;
report("boot " + bridge.label);
const settings = { mode: "fullscreen", systemAudio: false, micEnabled: false, webcamEnabled: false, fps: 30, countdown: 0,
  showClicks: false, showKeys: false, autoZoom: false, smoothCursor: false, background: { kind: "none", value: "" },
  padding: 0, cornerRadius: 0, shadow: false };
if (bridge.label === "main") {
  bridge.invoke("start_recording", { settings }).then((value) => {
    report("answer start_recording " + JSON.stringify(value));
    setTimeout(async () => {
      if (PAUSE) {
        report("pausing");
        report("answer pause_recording " + JSON.stringify(await bridge.invoke("pause_recording", {})));
        await new Promise((done) => setTimeout(done, 1000)); // paused, and so not in the file
      }
      if (CLOSE) {
        report("closing");
        bridge.window.close();
      }
    }, WAIT);
  }, (error) => report("error start_recording " + JSON.stringify(error)));
}
</script></body></html>
)HTML";

struct ExitCase {
    char const* name;
    int signal;  // 0: the page closes its window
    bool paused; // the page pauses the take first
};

class RealProgramExit : public RealProgram, public testing::WithParamInterface<ExitCase> { };

// However the program is made to end while it records (a kill, an interrupt, the terminal or
// session going away, the window closed), the take is finished at once as a stop would finish
// it, within the ten seconds or so that a logout allows.
TEST_P(RealProgramExit, KeepsTheTakeAsAStopWould)
{
    int const wait_ms = GetParam().paused ? 2000 : 4000;
    std::string page = recording_page;
    replace_all(page, "PAUSE", GetParam().paused ? "true" : "false");
    replace_all(page, "CLOSE", GetParam().signal == 0 ? "true" : "false");
    replace_all(page, "WAIT", std::to_string(wait_ms));
    std::ofstream(m_root / "page/index.html") << page;
    fs::path const videos = m_home / "Videos/Vimlo";
    fs::remove_all(videos);

    start();
    expect_lines({ "boot main", "answer start_recording null" });
    test::RecordedTime recorded;
    recorded.began();
    if (GetParam().paused) {
        expect_lines({ "pausing" });
        recorded.ended();
        expect_lines({ "answer pause_recording null" });
    }
    if (GetParam().signal != 0) {
        ::usleep(GetParam().paused ? 1'000'000 : wait_ms * 1000);
        if (!GetParam().paused)
            recorded.ended();
        ASSERT_EQ(::kill(m_pid, GetParam().signal), 0);
    } else {
        expect_lines({ "closing" });
        if (!GetParam().paused)
            recorded.ended();
    }
    auto const asked_to_end = std::chrono::steady_clock::now();
    int const status = wait_for_exit();
    auto const ending = std::chrono::steady_clock::now() - asked_to_end;

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(ending, std::chrono::seconds(12));
    std::vector<fs::path> recordings;
    for (auto const& entry : fs::directory_iterator(videos)) {
        auto const name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(".vimlo-session-")) << "a work folder stayed: " << name;
        if (name.ends_with(".mp4"))
            recordings.push_back(entry.path());
    }
    ASSERT_EQ(recordings.size(), 1u);
    test::expect_video_holds_recorded_time(recordings[0], recorded);
    EXPECT_TRUE(fs::exists(recordings[0].string() + ".cursor.json"));
}

// A page that closes its window a moment after it has booted.
constexpr char const* closing_page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>closing test</title></head><body><script>
const report = (text) => window.webkit.messageHandlers.vimloTest.postMessage(String(text));
report("boot " + window.vimlo.label);
if (window.vimlo.label === "main")
  setTimeout(() => { report("closing"); window.vimlo.window.close(); }, 500);
</script></body></html>
)HTML";

// The window closed while the start's recovery is making a recording of a killed take (its
// mix held up a minute here): the program ends at once all the same, and the take waits whole
// in its work folder for the next start.
TEST_F(RealProgram, ClosedWhileTheRecoveryRunsEndsAtOnceAndLeavesTheTakeForTheNextStart)
{
    fs::path const videos = m_home / "Videos/Vimlo";
    {
        test::InvokeSession killed(m_home);
        auto settings = test::plain_session_settings("fullscreen");
        ASSERT_TRUE(killed.call("start_recording", { { "settings", settings } }).contains("ok"));
        std::this_thread::sleep_for(std::chrono::seconds(3));
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    }
    ASSERT_EQ(test::session_folders(videos).size(), 1u);
    m_path_first = m_root / "slow-bin";
    fs::create_directories(m_path_first);
    test::write_script(m_path_first, "ffmpeg",
        "case \"$*\" in *+faststart*) i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done;; esac\n"
        "exec /usr/bin/ffmpeg \"$@\"");
    std::ofstream(m_root / "page/index.html") << closing_page;

    start();
    expect_lines({ "boot main" });
    for (int i = 0; i < 200 && test::ffmpeg_processes_with("+faststart", m_pid).empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_FALSE(test::ffmpeg_processes_with("+faststart", m_pid).empty()) << "the recovery's mix never began";
    expect_lines({ "closing" });
    auto const asked_to_end = std::chrono::steady_clock::now();
    int const status = wait_for_exit();
    auto const ending = std::chrono::steady_clock::now() - asked_to_end;

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_LT(ending, std::chrono::seconds(3)) << "the exit waited for the recovery";
    ASSERT_EQ(test::session_folders(videos).size(), 1u);
    EXPECT_TRUE(list_recordings_in(videos).empty()) << "nothing half made";

    test::InvokeSession next(m_home);
    auto const placed = next.wait_for_event("vimlo://recovered");
    ASSERT_TRUE(placed) << "the next start made nothing";
    EXPECT_GT(test::duration_of(test::probe_media(placed->get<std::string>())), 2.0);
    EXPECT_TRUE(test::session_folders(videos).empty());
}

// A page that closes its window when the pause hotkey is pressed.
constexpr char const* closing_on_hotkey_page = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>closing test</title></head><body><script>
const report = (text) => window.webkit.messageHandlers.vimloTest.postMessage(String(text));
report("boot " + window.vimlo.label);
if (window.vimlo.label === "main")
  window.vimlo.listen("vimlo://hotkey", (action) => {
    if (action === "toggle-pause") { report("closing"); window.vimlo.window.close(); }
  });
</script></body></html>
)HTML";

struct HeldStep {
    char const* name;
    // Shell `case` patterns of the ffmpeg runs held a minute each, "" for none; whether ffprobe's are.
    char const* held_ffmpeg_runs;
    bool ffprobe_held;
    bool sound_only_folder_first; // a work folder holding only sound comes before the take
};

// Named by what it shows, in the test list too.
void PrintTo(HeldStep const& value, std::ostream* out)
{
    *out << value.name;
}

// The pieces of an hour-long take, made cheaply once for the suite: a 64x64 segment at 5 frames a
// second and an hour of silence at 48 kHz (345 MB, a file with holes), linked into each test's
// work folder.
class RealProgramOverAnHourLongTake : public RealProgram, public testing::WithParamInterface<HeldStep> {
protected:
    static fs::path pieces() { return fs::canonical(fs::temp_directory_path()) / ("vimlo-hour-" + std::to_string(::getpid())); }

    static void SetUpTestSuite()
    {
        fs::create_directories(pieces());
        ASSERT_EQ(run("ffmpeg -loglevel error -y -f lavfi -i color=c=gray:s=64x64:r=5 -t 3600 -c:v libx264 -preset ultrafast "
                      "-bf 0 -f mp4 -movflags +frag_keyframe+empty_moov+default_base_moof -frag_duration 1000000 "
                      + quoted(pieces() / "seg-000.mp4")),
            0);
        std::uint32_t const frames = 48000 * 3600;
        platform::AudioFormat const mono { platform::SampleKind::Pcm, 1, 48000, 16, 2 };
        auto const header = wav_header(mono, frames * 2u);
        std::ofstream(pieces() / "system.wav", std::ios::binary).write(reinterpret_cast<char const*>(header.data()), header.size());
        fs::resize_file(pieces() / "system.wav", wav_header_size + frames * 2u);
    }

    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(pieces(), ignored);
    }

    // Each work folder's files and their sizes, but for the lock that a pass takes and a sound
    // lined up with the picture, which every try makes again.
    static std::set<std::pair<std::string, std::uintmax_t>> files_of(std::vector<fs::path> const& folders)
    {
        std::set<std::pair<std::string, std::uintmax_t>> files;
        for (auto const& folder : folders)
            for (auto const& entry : fs::directory_iterator(folder))
                if (auto const name = entry.path().filename().string(); name != "session.lock" && !name.ends_with(".aligned.wav"))
                    files.insert({ folder.filename().string() + "/" + entry.path().filename().string(), entry.file_size() });
        return files;
    }
};

// The window closed while the start's recovery is at one step of its pass over an hour-long
// killed take (ffmpeg runs of that step held a minute by a stand-in; the sound's alignment
// caught as it writes): the program ends at once, every work folder is as it was, and the next
// start makes the recording.
TEST_P(RealProgramOverAnHourLongTake, ClosedDuringAStepOfTheRecoveryEndsAtOnceAndLeavesTheFoldersWhole)
{
    fs::path const videos = m_home / "Videos/Vimlo";
    auto const take = videos / ".vimlo-session-20260101-120000";
    fs::create_directories(take);
    fs::create_hard_link(pieces() / "seg-000.mp4", take / "seg-000.mp4");
    fs::create_hard_link(pieces() / "system.wav", take / "system.wav");
    std::ofstream(take / "system.stretches.jsonl") << "{\"f\":0,\"s\":0,\"us\":1767268800000000}\n";
    auto const sound_only = videos / ".vimlo-session-20260101-110000";
    if (GetParam().sound_only_folder_first) {
        fs::create_directories(sound_only);
        fs::create_hard_link(pieces() / "system.wav", sound_only / "system.wav");
    }
    auto const folders = test::session_folders(videos);
    auto const files = files_of(folders);

    m_path_first = m_root / "slow-bin";
    fs::create_directories(m_path_first);
    std::string const hold = "touch " + quoted(m_root / "held") + "; i=0; while [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done";
    test::write_script(m_path_first, "ffmpeg",
        *GetParam().held_ffmpeg_runs ? std::string("case \"$*\" in ") + GetParam().held_ffmpeg_runs + ") " + hold + ";; esac\n"
                                           "exec /usr/bin/ffmpeg \"$@\""
                                     : "exec /usr/bin/ffmpeg \"$@\"");
    test::write_script(m_path_first, "ffprobe", (GetParam().ffprobe_held ? hold + "\n" : "") + "exec /usr/bin/ffprobe \"$@\"");
    std::ofstream(m_root / "page/index.html") << closing_on_hotkey_page;

    start();
    expect_lines({ "boot main" });
    auto const aligned = take / "system.aligned.wav";
    auto const at_the_step = [&] {
        std::error_code error;
        if (*GetParam().held_ffmpeg_runs || GetParam().ffprobe_held)
            return fs::exists(m_root / "held");
        return fs::file_size(aligned, error) > (1u << 20) && !error;
    };
    for (int i = 0; i < 1200 && !at_the_step(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(at_the_step()) << "the recovery never reached the step";
    auto const asked_to_end = std::chrono::steady_clock::now();
    ASSERT_EQ(run("xdotool key ctrl+alt+p"), 0);
    expect_lines({ "closing" });
    int const status = wait_for_exit();
    auto const ending = std::chrono::steady_clock::now() - asked_to_end;

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    RecordProperty("exit_ms", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(ending).count()));
    EXPECT_LT(ending, std::chrono::seconds(3)) << "the exit waited for the recovery";
    EXPECT_EQ(test::session_folders(videos), folders);
    EXPECT_EQ(files_of(folders), files) << "a work folder changed";
    EXPECT_TRUE(list_recordings_in(videos).empty()) << "nothing half made";

    test::InvokeSession next(m_home);
    auto const placed = next.wait_for_event("vimlo://recovered");
    ASSERT_TRUE(placed) << "the next start made nothing";
    auto const probed = test::probe_media(placed->get<std::string>());
    EXPECT_GT(test::duration_of(probed), 3590.0);
    EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    EXPECT_EQ(test::session_folders(videos),
        GetParam().sound_only_folder_first ? std::vector<fs::path> { sound_only } : std::vector<fs::path> {})
        << "a folder of sound alone stays";
}

INSTANTIATE_TEST_SUITE_P(Steps, RealProgramOverAnHourLongTake,
    testing::Values(
        // A mix that the exit cuts short shows nothing of the folder: no reading of its files follows.
        HeldStep { "the_mix_and_any_reading_after_it", "*+faststart*|*\"-c copy -f null -progress\"*", false, false },
        HeldStep { "the_content_scan", "*\"-c copy -f null -progress\"*", false, true },
        HeldStep { "the_probe_of_a_segments_length", "", true, false },
        HeldStep { "the_aligned_sounds_write", "", false, false }),
    [](auto const& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Ways, RealProgramExit,
    testing::Values(ExitCase { "sigterm", SIGTERM, false }, ExitCase { "sigint_while_paused", SIGINT, true },
        ExitCase { "sighup", SIGHUP, false }, ExitCase { "window_closed", 0, false },
        ExitCase { "window_closed_while_paused", 0, true }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
