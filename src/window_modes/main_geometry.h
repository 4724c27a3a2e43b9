#pragma once

// The geometry of `main` kept while it is the control bar or the region overlay, so that
// leaving either mode puts the window back where it was.

#include "app/app_handle.h"

#include <cstdint>
#include <optional>

namespace vimlo {

struct MainGeometry {
    std::int32_t x { 0 }; // outer top-left corner, physical pixels
    std::int32_t y { 0 };
    std::uint32_t width { 0 }; // inner size, physical pixels
    std::uint32_t height { 0 };
    bool operator==(MainGeometry const&) const = default;
};

// Saves the window's geometry unless one is saved already: the first save wins until a restore.
void save_main_geometry(WindowOps&);

// Normal mode again: not on top, resizable, shadowed, at the saved geometry (no smaller than
// 720 by 520 physical pixels) or, with none saved, 880 by 600 logical pixels and centred.
// The saved geometry is cleared.
void restore_main_window(WindowOps&);

// What is saved now.
std::optional<MainGeometry> saved_main_geometry();

} // namespace vimlo
