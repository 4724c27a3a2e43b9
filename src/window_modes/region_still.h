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
    std::string img; // the BMP, or the PNG after the fallback, where it was put
    std::int32_t ox { 0 };
    std::int32_t oy { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
};

// {"img","ox","oy","width","height"} in that order.
nlohmann::ordered_json serialize_region_shot(RegionShot const&);

// The stills lie in a temporary folder that others may write too, where anyone may have put
// a link or a file of their own under a still's name. A still is therefore always made as a new
// file beside that name ("vimlo-region.Ab3dE9.bmp": the name, six letters or digits before its
// extension), never opened through what stands there, and then put in its place; where the
// name is another user's entry that this user may not replace (a shared folder with the sticky
// bit), the still stays under its own name, which the page's file-access scope
// ("$TEMP/vimlo-region.*") covers too. Either way it is answered where it is.

// Grabs the area into a bitmap file (see bitmap_file.h) for the path, and answers where it is:
// the path, or the new file's own name beside it. The error is never shown to the page: it only
// switches to the fallback. A failure leaves nothing behind.
[[nodiscard]] Result<std::filesystem::path> grab_screen_bitmap(ScreenRect const& area, std::filesystem::path const& path);

// Grabs the primary monitor (the BMP, else ffmpeg's PNG), then turns the calling window into
// the overlay covering that monitor. This user's stills left under names of their own by
// earlier grabs are removed once the new one is in place.
[[nodiscard]] Result<RegionShot> begin_region_select(WindowOps&);

// The primary monitor's rectangle as a Region {"x","y","width","height"}, or null.
[[nodiscard]] nlohmann::ordered_json select_region();

// The temporary folder the stills are written to.
std::filesystem::path region_still_folder();

} // namespace vimlo
