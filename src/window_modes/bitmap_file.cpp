/*
 * Writes the header byte by byte, low byte first, so the result depends on neither the machine's
 * byte order nor struct padding.
 */
#include "window_modes/bitmap_file.h"

namespace vimlo {

namespace {

void put_u16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

// 300 is stored as 44, 1, 0, 0.
void put_u32(std::uint8_t* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

// For 3 by 2 pixels the stride is 12, the data size 24 and the file size 78. Fields not written
// here stay zero.
std::array<std::uint8_t, bitmap_header_size> bitmap_header(std::int32_t width, std::int32_t height)
{
    auto const data_size = static_cast<std::uint32_t>(bitmap_data_size(width, height));
    std::array<std::uint8_t, bitmap_header_size> header {};
    header[0] = 'B';
    header[1] = 'M';
    put_u32(&header[2], static_cast<std::uint32_t>(bitmap_header_size) + data_size);
    put_u32(&header[10], bitmap_header_size);
    put_u32(&header[14], 40);
    put_u32(&header[18], static_cast<std::uint32_t>(width));
    put_u32(&header[22], static_cast<std::uint32_t>(height)); // positive: bottom-up rows
    put_u16(&header[26], 1);
    put_u16(&header[28], 24);
    put_u32(&header[34], data_size);
    return header;
}

} // namespace vimlo
