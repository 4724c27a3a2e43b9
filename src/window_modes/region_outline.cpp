/*
 * Lays four boxes around the region, in coordinates relative to the monitor, and clips each to the
 * window; what is left of them, from none to four strips, is returned.
 */
#include "window_modes/region_outline.h"

#include "window_modes/trunc.h"

#include <algorithm>
#include <cmath>

namespace vimlo {

std::vector<PhysicalRect> region_outline_strips(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    ScreenRect const& monitor, double scale)
{
    std::vector<PhysicalRect> strips;
    if (width <= 0 || height <= 0)
        return strips;
    // A scale that is NaN, infinite, zero or negative counts as 1.
    double const factor = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    // Rounded up so that a fractional reach is still covered: at scale 1.1 the reach is 4.4 and
    // becomes 5.
    std::int64_t const reach = std::max(1, trunc_to_i32(std::ceil(region_outline_reach * factor)));
    // 64-bit, so that no sum of 32-bit inputs overflows before the clip.
    std::int64_t const left = std::int64_t { x } - monitor.x;
    std::int64_t const top = std::int64_t { y } - monitor.y;
    std::int64_t const right = left + width;
    std::int64_t const bottom = top + height;
    struct Box {
        std::int64_t x0, y0, x1, y1;
    };
    // The side boxes span only the region's own height, so no two boxes overlap. A region at 100,
    // 100 of 200 by 50 with reach 6 has its upper box from 94, 94 to 306, 100.
    Box const boxes[] = {
        { left - reach, top - reach, right + reach, top },       // above, with the corners
        { left - reach, bottom, right + reach, bottom + reach }, // below, with the corners
        { left - reach, top, left, bottom },                     // left
        { right, top, right + reach, bottom },                   // right
    };
    // At least 1, because std::clamp needs its upper bound not below its lower one.
    std::int64_t const window_width = std::max(monitor.width, 1);
    std::int64_t const window_height = std::max(monitor.height, 1);
    for (auto const& box : boxes) {
        std::int64_t const x0 = std::clamp<std::int64_t>(box.x0, 0, window_width);
        std::int64_t const y0 = std::clamp<std::int64_t>(box.y0, 0, window_height);
        std::int64_t const x1 = std::clamp<std::int64_t>(box.x1, 0, window_width);
        std::int64_t const y1 = std::clamp<std::int64_t>(box.y1, 0, window_height);
        // A box wholly outside the window collapses to no width or height when clamped, as the
        // left one does for a region at the monitor's left edge, and is dropped.
        if (x1 > x0 && y1 > y0)
            strips.push_back({ static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0), static_cast<std::uint32_t>(x1 - x0),
                static_cast<std::uint32_t>(y1 - y0) });
    }
    return strips;
}

} // namespace vimlo
