// The window modes through vimlo-invoke's headless windows on the test X server's single
// 1920 by 1080 monitor: main starts centred at 880 by 600 logical pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// The line is compared as text with the program's trace, so key order and spacing must match
// exactly. Visible, focused and ignoreCursor are fixed because main has the same values in the
// states tested here.
std::string main_line(int x, int y, int w, int h, bool on_top, bool resizable, bool shadow)
{
    std::ostringstream line;
    line << R"({"window":"main","x":)" << x << R"(,"y":)" << y << R"(,"w":)" << w << R"(,"h":)" << h
         << R"(,"visible":true,"onTop":)" << (on_top ? "true" : "false") << R"(,"resizable":)" << (resizable ? "true" : "false")
         << R"(,"shadow":)" << (shadow ? "true" : "false") << R"(,"ignoreCursor":false,"focused":true})";
    return line.str();
}
std::string normal(int x, int y, int w, int h) { return main_line(x, y, w, h, false, true, true); }
std::string control_bar(int x, int y, int w, int h) { return main_line(x, y, w, h, true, false, false); }
// Main covers the monitor from its origin and keeps its shadow, unlike the control bar.
std::string region_mode(int w, int h) { return main_line(0, 0, w, h, true, false, true); }

constexpr char const* null_answer = R"({"ok":null})";

// Gives the test a home and a temporary folder of its own and runs the real program on a list of
// calls. The tests then compare the lines it prints: events first, then the call's answer, then a
// window line if the call changed a window.
class WindowModes : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        // Links in the temporary path are resolved first, because tests compare paths built from
        // m_root with the program's answers as text.
        m_root = fs::canonical(fs::temp_directory_path()) / ("vimlo-modes-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "home");
        fs::create_directories(m_root / "tmp");
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // Starts a new process for the whole list, so calls in one list share window state and
    // separate runs do not. The environment text goes into the shell command unquoted, as
    // NAME=value words; HOME and TMPDIR come after it and win over the same names in it.
    std::vector<std::string> run(double scale, std::vector<std::string> const& calls, std::string const& environment = {})
    {
        auto const input = m_root / "calls.jsonl";
        {
            // The inner scope closes the file, and so flushes it, before the child reads it.
            std::ofstream out(input);
            for (auto const& call : calls)
                out << call << "\n";
        }
        std::ostringstream command;
        command << "env -u USERPROFILE " << environment << " HOME='" << (m_root / "home").string() << "' TMPDIR='" << (m_root / "tmp").string() << "' '"
                << VIMLO_INVOKE_PATH << "' --trace-windows --scale " << scale << " < '" << input.string() << "'";
        std::vector<std::string> lines;
        FILE* child = ::popen(command.str().c_str(), "r");
        if (!child)
            return lines;
        char buffer[8192];
        std::string out;
        // A line longer than the buffer arrives in pieces, so the output is joined first and split
        // into lines afterwards.
        while (std::fgets(buffer, sizeof buffer, child))
            out += buffer;
        // Waits for the child. A bad exit status fails the test, but the lines are still returned
        // for comparison.
        EXPECT_EQ(::pclose(child), 0);
        std::istringstream stream(out);
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path m_root;
};

// The expected list holds the output of all the calls in a row, so a call that changes no window
// adds just its answer.
struct ModeCase {
    char const* name;
    double scale;
    std::vector<std::string> calls;
    std::vector<std::string> expected;
};

class WindowModeCases : public WindowModes, public testing::WithParamInterface<ModeCase> { };

TEST_P(WindowModeCases, MoveMainAsDescribed)
{
    auto const& c = GetParam();
    auto lines = run(c.scale, c.calls);
    // An empty expectation stands for an answer that names this run's temporary folder.
    for (std::size_t i = 0; i < std::min(lines.size(), c.expected.size()); ++i) {
        // Blanks the answer on both sides, so its text is not compared here;
        // RegionSelectWritesTheBitmapStillBeforeMainCoversTheMonitor checks it in full. The loop
        // stops at the shorter list, and the comparison below still catches a difference in
        // length.
        if (c.expected[i].empty())
            lines[i].clear();
    }
    EXPECT_EQ(lines, c.expected);
}

std::string const enter = R"({"cmd":"enter_recording_mode"})";
std::string const exit_mode = R"({"cmd":"exit_recording_mode"})";
std::string const begin_region = R"({"cmd":"begin_region_select"})";
std::string const finish_region = R"({"cmd":"finish_region_select"})";
// Takes logical pixels, while the expected window lines are in physical ones: 1120 by 760 at scale
// 1.25 becomes 1400 by 950.
std::string resize(int width, int height)
{
    return R"({"cmd":"resize_main","args":{"width":)" + std::to_string(width) + R"(,"height":)" + std::to_string(height) + "}}";
}

// At scale 1.5 the bar is 450 by 90 and sits 42 pixels in: 1920 - 450 - 42 = 1428 and 1080 - 90 -
// 42 = 948. A resize keeps the window's centre and then clamps it to the monitor: from the bar at
// 1510, 970 a width of 1400 would start near 997, so x becomes 1920 - 1400 = 520. It also ends
// on-top and allows resizing, but the shadow stays off. The first mode entered saves the geometry,
// and leaving uses it up.
INSTANTIATE_TEST_SUITE_P(Modes, WindowModeCases,
    testing::Values(
        ModeCase { "control_bar_28_logical_pixels_in_from_the_corner", 1.5, { enter },
            { null_answer, control_bar(1428, 948, 450, 90) } },
        ModeCase { "second_enter_keeps_the_first_saved_geometry", 1.5, { enter, enter, exit_mode },
            { null_answer, control_bar(1428, 948, 450, 90), null_answer, null_answer, normal(300, 90, 1320, 900) } },
        ModeCase { "second_exit_finds_nothing_saved_and_centres_880_by_600", 1.0, { resize(1120, 760), enter, exit_mode, exit_mode },
            { null_answer, normal(400, 160, 1120, 760), null_answer, control_bar(1592, 992, 300, 60), null_answer,
                normal(400, 160, 1120, 760), null_answer, normal(520, 240, 880, 600) } },
        ModeCase { "resize_below_the_minimum_gives_720_by_520_logical", 1.5, { resize(600, 400) },
            { null_answer, normal(420, 150, 1080, 780) } },
        ModeCase { "resize_near_the_corner_is_pushed_inside_the_monitor", 1.25, { enter, resize(1120, 760) },
            { null_answer, control_bar(1510, 970, 375, 75), null_answer, main_line(520, 130, 1400, 950, false, true, false) } },
        ModeCase { "region_pick_then_recording_returns_to_the_geometry_before_the_pick", 1.0,
            { resize(1120, 760), begin_region, enter, exit_mode },
            { null_answer, normal(400, 160, 1120, 760), "", region_mode(1920, 1080), null_answer, control_bar(1592, 992, 300, 60),
                null_answer, normal(400, 160, 1120, 760) } },
        ModeCase { "finish_region_select_restores_main", 1.0, { begin_region, finish_region },
            { "", region_mode(1920, 1080), null_answer, normal(520, 240, 880, 600) } }),
    [](auto const& info) { return std::string(info.param.name); });

// The region lies off the monitor, yet its numbers reach the page unchanged while the window takes
// the monitor's full rectangle. A second hide sends its event and answer again but adds no window
// line, as the window is already hidden.
TEST_F(WindowModes, RegionFrameCoversTheMonitorUnderTheRegionAndSendsThePayloadInKeyOrder)
{
    auto const lines = run(1.5,
        { R"({"cmd":"show_region_frame","args":{"x":5000,"y":-20,"width":640,"height":360}})", R"({"cmd":"hide_region_frame"})",
            R"({"cmd":"hide_region_frame"})" });
    std::vector<std::string> const expected {
        R"({"event":"regionframe://show","payload":{"h":360,"monX":0,"monY":0,"w":640,"x":5000,"y":-20}})",
        null_answer,
        R"({"window":"regionframe","x":0,"y":0,"w":1920,"h":1080,"visible":true,"onTop":true,"resizable":false,"shadow":false,"ignoreCursor":true,"focused":false})",
        R"({"event":"regionframe://hide","payload":null})",
        null_answer,
        R"({"window":"regionframe","x":0,"y":0,"w":1920,"h":1080,"visible":false,"onTop":true,"resizable":false,"shadow":false,"ignoreCursor":true,"focused":false})",
        R"({"event":"regionframe://hide","payload":null})",
        null_answer,
    };
    EXPECT_EQ(lines, expected);
}

TEST_F(WindowModes, SelectRegionAnswersThePrimaryMonitorInRegionOrder)
{
    EXPECT_EQ(run(1.0, { R"({"cmd":"select_region"})" }), std::vector<std::string> { R"({"ok":{"x":0,"y":0,"width":1920,"height":1080}})" });
}

TEST_F(WindowModes, RegionSelectWritesTheBitmapStillBeforeMainCoversTheMonitor)
{
    auto const lines = run(1.0, { begin_region });
    fs::path const still = m_root / "tmp/vimlo-region.bmp";
    // Fatal, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"ok":{"img":")" + still.string() + R"(","ox":0,"oy":0,"width":1920,"height":1080}})");
    EXPECT_EQ(lines[1], region_mode(1920, 1080));
    // A row of 1920 * 3 = 5760 bytes needs no padding.
    EXPECT_EQ(fs::file_size(still), 54u + 5760u * 1080u);
}

TEST_F(WindowModes, RegionSelectFallsBackToFfmpegWhenTheBitmapCannotBeWritten)
{
    fs::create_directories(m_root / "tmp/vimlo-region.bmp"); // a folder: the bitmap cannot be created
    auto const lines = run(1.0, { begin_region });
    fs::path const still = m_root / "tmp/vimlo-region.png";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], R"({"ok":{"img":")" + still.string() + R"(","ox":0,"oy":0,"width":1920,"height":1080}})");
    EXPECT_EQ(lines[1], region_mode(1920, 1080));
    // The size of the PNG depends on the screen's content, so it is enough that the file is not
    // empty.
    EXPECT_GT(fs::file_size(still), 0u);
}

TEST_F(WindowModes, RegionSelectLeavesMainAsItWasWhenTheFallbackFailsToo)
{
    fs::create_directories(m_root / "tmp/vimlo-region.bmp");
    // PATH is changed by env for the program it starts, so the shell still finds env itself, while
    // a fallback looked up through PATH is not found.
    auto const lines = run(1.0, { begin_region }, "PATH=/nonexistent");
    // The error must be the sole line: a window line after it would mean that main had been
    // changed although no still was made.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with(R"({"err":)")) << lines[0];
}

} // namespace
} // namespace vimlo
