// Runs against the X server named by $DISPLAY (scripts/with-services provides one).
#include "window_modes/region_still.h"

#include "support/root_paint.h"
#include "window_modes/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

class GrabScreenBitmap : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and the test body does not run, but TearDown still does,
        // with m_folder empty.
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        // The process id keeps test processes that run at the same time out of one another's
        // folder.
        m_folder = fs::temp_directory_path() / ("vimlo-grab-test-" + std::to_string(::getpid()));
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        // The error_code overload does not report a filesystem failure by throwing, so a failed
        // cleanup does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }
    fs::path m_folder;
};

std::vector<std::uint8_t> read_all(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), {} };
}

TEST_F(GrabScreenBitmap, WritesTheHeaderThenEveryRow)
{
    fs::path const file = m_folder / "still.bmp";
    ASSERT_TRUE(grab_screen_bitmap({ 0, 0, 1366, 768 }, file).is_ok());
    auto const bytes = read_all(file);
    // Fatal on purpose: the loop below indexes up to the last byte, 54 + 767 * 4100 + 4099 =
    // 3148853.
    ASSERT_EQ(bytes.size(), 3'148'854u);
    auto const header = bitmap_header(1366, 768);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
    for (std::size_t row = 0; row < 768; ++row) { // the padding of each row is zero
        EXPECT_EQ(bytes[54 + row * 4100 + 4098], 0);
        EXPECT_EQ(bytes[54 + row * 4100 + 4099], 0);
    }
}

// Paints the top half of a 16 by 16 corner red and the bottom half blue, so a flipped row order or
// swapped colour channels changes the bytes. Rows are 16 * 3 = 48 bytes with no padding; the last
// one starts at 54 + 48 * 15 = 774.
TEST_F(GrabScreenBitmap, StoresRowsBottomUpAsBlueGreenRed)
{
    test::paint_root(0, 0, 16, 8, 0xff0000);
    test::paint_root(0, 8, 16, 8, 0x0000ff);
    fs::path const file = m_folder / "corner.bmp";
    ASSERT_TRUE(grab_screen_bitmap({ 0, 0, 16, 16 }, file).is_ok());
    auto const bytes = read_all(file);
    ASSERT_EQ(bytes.size(), 54u + 48 * 16);
    std::vector<std::uint8_t> const first_row_pixel(bytes.begin() + 54, bytes.begin() + 57);
    std::vector<std::uint8_t> const last_row_pixel(bytes.begin() + 54 + 48 * 15, bytes.begin() + 57 + 48 * 15);
    EXPECT_EQ(first_row_pixel, (std::vector<std::uint8_t> { 0xff, 0x00, 0x00 })); // bottom row: blue
    EXPECT_EQ(last_row_pixel, (std::vector<std::uint8_t> { 0x00, 0x00, 0xff }));  // top row: red
}

// An area wholly outside the screen is still a success: the file has its full size, 54 + 24 * 8 =
// 246 bytes, and zero pixels.
TEST_F(GrabScreenBitmap, LeavesTheAreaOffTheScreenBlack)
{
    fs::path const file = m_folder / "off.bmp";
    ASSERT_TRUE(grab_screen_bitmap({ -4000, -4000, 8, 8 }, file).is_ok());
    auto const bytes = read_all(file);
    ASSERT_EQ(bytes.size(), 54u + 24 * 8);
    EXPECT_TRUE(std::all_of(bytes.begin() + 54, bytes.end(), [](std::uint8_t b) { return b == 0; }));
}

struct FailureCase {
    char const* name;
    ScreenRect area;
    bool path_is_folder;
    bool without_display;
    char const* reason; // empty: any I/O text
};

// The parameter comes through WithParamInterface because the base fixture already derives from
// testing::Test; TestWithParam would bring in a second Test base.
class GrabScreenBitmapFailure : public GrabScreenBitmap, public testing::WithParamInterface<FailureCase> { };

TEST_P(GrabScreenBitmapFailure, GivesItsReason)
{
    auto const& c = GetParam();
    fs::path file = m_folder / "fail.bmp";
    // A folder standing at the target path makes opening it as a file fail.
    if (c.path_is_folder)
        fs::create_directories(file);
    // Copied into a string because setenv may invalidate the pointer getenv returned. It cannot be
    // null here, since SetUp skips without DISPLAY. The value is put back before the first
    // assertion, as a failed ASSERT returns at once and would leave later tests on the wrong
    // display.
    std::string const display = std::getenv("DISPLAY");
    if (c.without_display)
        ::setenv("DISPLAY", ":4093", 1);
    auto const failure = grab_screen_bitmap(c.area, file);
    ::setenv("DISPLAY", display.c_str(), 1);
    ASSERT_TRUE(failure.is_error());
    if (*c.reason)
        EXPECT_EQ(failure.error().text(), c.reason);
    else
        EXPECT_NE(failure.error().text().find("(os error"), std::string::npos) << failure.error().text();
}

INSTANTIATE_TEST_SUITE_P(Reasons, GrabScreenBitmapFailure,
    testing::Values(
        FailureCase { "zero_width", { 0, 0, 0, 10 }, false, false, "invalid capture size" },
        FailureCase { "negative_height", { 0, 0, 10, -1 }, false, false, "invalid capture size" },
        FailureCase { "no_display", { 0, 0, 10, 10 }, false, true, "GetDC failed" },
        FailureCase { "unwritable_path", { 0, 0, 10, 10 }, true, false, "" }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
