/*
 * Rasterises the icon in memory by supersampling. For each output pixel it tests a 4 by 4 grid of
 * points against two shapes in design units, then turns the hit counts into colour and alpha.
 * Nothing is kept between calls, so the result depends on the size alone.
 */
#include "default_icon.h"

#include <algorithm>
#include <cmath>

namespace vimlo::shell {

namespace {

// The drawing on a 32-unit square; every size scales it.
constexpr double design_size = 32.0;
constexpr double corner_radius = 7.0;
constexpr double dot_radius = 8.5;
constexpr int samples_per_axis = 4;

struct Colour {
    double red, green, blue;
};
constexpr Colour square_colour { 0x14, 0x16, 0x22 };
constexpr Colour dot_colour { 0xef, 0x44, 0x44 };

bool inside_square(double x, double y)
{
    // How far the point lies beyond the inner square from 7 to 25, zero between them. Only near a
    // corner are both non-zero: (1, 16) gives 6 and is inside, while (1, 1) gives about 8.49 and
    // is cut off.
    double const far_edge = design_size - corner_radius;
    double const dx = std::max({ corner_radius - x, 0.0, x - far_edge });
    double const dy = std::max({ corner_radius - y, 0.0, y - far_edge });
    return std::hypot(dx, dy) <= corner_radius;
}

bool inside_dot(double x, double y)
{
    double const centre = design_size / 2.0;
    return std::hypot(x - centre, y - centre) <= dot_radius;
}

std::uint8_t channel(double value)
{
    return static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
}

} // namespace

Icon draw_app_icon(std::uint32_t size)
{
    // Zero-filled, so pixels that no sample hits stay fully transparent. Widening to size_t comes
    // before the multiplication, which would otherwise wrap in 32 bits.
    Icon icon { size, size, std::vector<std::uint8_t>(std::size_t(size) * size * 4, 0) };
    double const unit = design_size / size;
    constexpr int samples = samples_per_axis * samples_per_axis;
    for (std::uint32_t y = 0; y < size; ++y) {
        for (std::uint32_t x = 0; x < size; ++x) {
            int covered = 0;
            int on_dot = 0;
            for (int sy = 0; sy < samples_per_axis; ++sy) {
                for (int sx = 0; sx < samples_per_axis; ++sx) {
                    // The half step puts samples at cell centres: at size 32, pixel 0 is sampled
                    // at 0.125, 0.375, 0.625 and 0.875.
                    double const px = (x + (sx + 0.5) / samples_per_axis) * unit;
                    double const py = (y + (sy + 0.5) / samples_per_axis) * unit;
                    if (!inside_square(px, py))
                        continue;
                    ++covered;
                    on_dot += inside_dot(px, py) ? 1 : 0;
                }
            }
            // This also keeps the division below away from zero.
            if (covered == 0)
                continue;
            // The colour is the mix of what the covered samples show; alpha is the coverage.
            double const dot_share = double(on_dot) / covered;
            std::uint8_t* pixel = &icon.rgba[(std::size_t(y) * size + x) * 4];
            pixel[0] = channel(square_colour.red + (dot_colour.red - square_colour.red) * dot_share);
            pixel[1] = channel(square_colour.green + (dot_colour.green - square_colour.green) * dot_share);
            pixel[2] = channel(square_colour.blue + (dot_colour.blue - square_colour.blue) * dot_share);
            // The colours are not multiplied by alpha. With 8 of 16 samples covered, 127.5 rounds
            // to 128.
            pixel[3] = channel(255.0 * covered / samples);
        }
    }
    return icon;
}

Icon default_window_icon()
{
    return draw_app_icon(32);
}

} // namespace vimlo::shell
