#pragma once

#include <cstdint>

namespace vimlo::test {

// Fills a rectangle of the X root window with a 0xRRGGBB colour (drawn over any window).
void paint_root(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t rgb);

} // namespace vimlo::test
