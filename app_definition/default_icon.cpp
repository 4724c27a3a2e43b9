#include "default_icon.h"

#include <algorithm>
#include <cmath>

namespace vimlo::shell {

Icon default_window_icon()
{
    constexpr std::uint32_t size = 32;
    Icon icon { size, size, std::vector<std::uint8_t>(size * size * 4, 0) };
    auto const centre = (size - 1) / 2.0;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            // Rounded square of radius 7 around the whole icon.
            double const dx = std::max({ 7.0 - x, 0.0, x - (size - 1 - 7.0) });
            double const dy = std::max({ 7.0 - y, 0.0, y - (size - 1 - 7.0) });
            if (std::hypot(dx, dy) > 7.0)
                continue;
            std::uint8_t* pixel = &icon.rgba[(y * size + x) * 4];
            bool const dot = std::hypot(x - centre, y - centre) <= 8.5;
            pixel[0] = dot ? 0xef : 0x14;
            pixel[1] = dot ? 0x44 : 0x16;
            pixel[2] = dot ? 0x44 : 0x22;
            pixel[3] = 0xff;
        }
    }
    return icon;
}

} // namespace vimlo::shell
