#pragma once

#include <cstdint>

namespace vimlo::test {

// Fills a rectangle of the X root window with a 0xRRGGBB colour (drawn over any window).
void paint_root(std::int32_t x, std::int32_t y, std::uint32_t width, std::uint32_t height, std::uint32_t rgb);

// Gives the X root window a 0xRRGGBB background, which the server paints wherever no window
// covers it, also after a window goes (openbox paints none of its own).
void set_root_background(std::uint32_t rgb);

} // namespace vimlo::test
