#pragma once

// What of the `regionframe` window is shown: the band just outside the recorded region where
// its page draws the outline (a 2 px outline 2 px out and a 4 px ring, in CSS pixels). The rest
// of the window lets the screen through, also where nothing composites and a transparent
// window would be painted black into the recording.

#include "app/app_handle.h"
#include "enumerate/screen_rect.h"

#include <cstdint>
#include <vector>

namespace vimlo {

// How far the page's outline reaches outside the region, in CSS (logical) pixels.
inline constexpr int region_outline_reach = 4;

// The four strips around the region (x, y, width, height on the virtual screen) in the
// coordinates of a window that covers `monitor`, clipped to it; `scale` is physical pixels per
// logical pixel. None of them overlaps the region. A region of no size has none.
std::vector<PhysicalRect> region_outline_strips(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
    ScreenRect const& monitor, double scale);

} // namespace vimlo
