#pragma once

// The still image of the primary monitor over which the page lets the user drag a region.

#include "app/app_handle.h"
#include "enumerate/screen_rect.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace vimlo {

struct RegionShot {
    std::string img; // the BMP, or the PNG after the fallback
    std::int32_t ox { 0 };
    std::int32_t oy { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
};

// {"img","ox","oy","width","height"} in that order.
nlohmann::ordered_json serialize_region_shot(RegionShot const&);

// Grabs the area into a bitmap file at the path (see bitmap_file.h). The error is never shown
// to the page: it only switches to the fallback.
[[nodiscard]] Result<void> grab_screen_bitmap(ScreenRect const& area, std::filesystem::path const& path);

// Grabs the primary monitor (the BMP, else ffmpeg's PNG), then turns the calling window into
// the overlay covering that monitor.
[[nodiscard]] Result<RegionShot> begin_region_select(WindowOps&);

// The primary monitor's rectangle as a Region {"x","y","width","height"}, or null.
[[nodiscard]] nlohmann::ordered_json select_region();

// The temporary folder the stills are written to.
std::filesystem::path region_still_folder();

} // namespace vimlo
