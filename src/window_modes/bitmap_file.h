#pragma once

// The region still as a Windows bitmap: 14-byte file header, 40-byte information header,
// 24 bits per pixel, rows bottom-up, each padded to a multiple of 4 bytes.

#include <array>
#include <cstdint>

namespace vimlo {

inline constexpr std::size_t bitmap_header_size = 54;

// 3 × width rounded up to a multiple of 4.
constexpr std::uint64_t bitmap_stride(std::int32_t width)
{
    return (3 * static_cast<std::uint64_t>(width) + 3) & ~std::uint64_t { 3 };
}

constexpr std::uint64_t bitmap_data_size(std::int32_t width, std::int32_t height)
{
    return bitmap_stride(width) * static_cast<std::uint64_t>(height);
}

// The 54 header bytes for an area of width by height (both at least 1).
std::array<std::uint8_t, bitmap_header_size> bitmap_header(std::int32_t width, std::int32_t height);

} // namespace vimlo
