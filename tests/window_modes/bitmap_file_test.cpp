/*
 * Builds a header for three image sizes and reads it back with little-endian helpers that share no
 * code with bitmap_header, so a wrong offset or byte order shows up as a wrong number. The sizes
 * expected for the stride, the pixel data and the whole file are written out per case.
 */
#include "window_modes/bitmap_file.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

std::uint32_t u32_at(std::array<std::uint8_t, bitmap_header_size> const& h, std::size_t at)
{
    // The top byte is widened first because a value of 128 or more shifted by 24 would overflow
    // int.
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | static_cast<std::uint32_t>(h[at + 3]) << 24;
}
std::uint16_t u16_at(std::array<std::uint8_t, bitmap_header_size> const& h, std::size_t at)
{
    return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8);
}

struct HeaderCase {
    char const* name;
    std::int32_t width;
    std::int32_t height;
    std::uint64_t stride;
    std::uint32_t file_size;
    std::uint32_t data_size;
};

class BitmapHeader : public testing::TestWithParam<HeaderCase> { };

TEST_P(BitmapHeader, HoldsTheFieldsOfA24BitBottomUpBitmap)
{
    auto const& c = GetParam();
    auto const h = bitmap_header(c.width, c.height);
    EXPECT_EQ(bitmap_stride(c.width), c.stride);
    EXPECT_EQ(h[0], 'B');
    EXPECT_EQ(h[1], 'M');
    EXPECT_EQ(u32_at(h, 2), c.file_size);
    EXPECT_EQ(u32_at(h, 6), 0u);
    EXPECT_EQ(u32_at(h, 10), 54u);
    EXPECT_EQ(u32_at(h, 14), 40u);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(h, 18)), c.width);
    EXPECT_EQ(static_cast<std::int32_t>(u32_at(h, 22)), c.height);
    EXPECT_EQ(u16_at(h, 26), 1u);
    EXPECT_EQ(u16_at(h, 28), 24u);
    EXPECT_EQ(u32_at(h, 30), 0u);
    EXPECT_EQ(u32_at(h, 34), c.data_size);
    for (std::size_t at : { 38u, 42u, 46u, 50u })
        EXPECT_EQ(u32_at(h, at), 0u) << at;
}

// A row takes three bytes a pixel, rounded up to a multiple of four: 1366 * 3 = 4098 becomes 4100,
// and 4100 * 768 + 54 = 3148854.
INSTANTIATE_TEST_SUITE_P(Areas, BitmapHeader,
    testing::Values(
        HeaderCase { "rows_padded_by_two_bytes", 1366, 768, 4100, 3'148'854, 3'148'800 },
        HeaderCase { "rows_without_padding", 1920, 1080, 5760, 54 + 5760 * 1080, 5760 * 1080 },
        HeaderCase { "one_pixel", 1, 1, 4, 58, 4 }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
