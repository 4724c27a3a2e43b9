#pragma once

// The dispatcher's entry points of the window modes and of region selection. Each command
// that takes a window acts on the window whose page called; show_region_frame and
// hide_region_frame look up `regionframe` themselves.

#include "app/app_handle.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vimlo::commands {

[[nodiscard]] Result<void> enter_recording_mode(WindowOps& window);
[[nodiscard]] Result<void> exit_recording_mode(WindowOps& window);
// Logical pixels; fractions allowed.
[[nodiscard]] Result<void> resize_main(WindowOps& window, double width, double height);
// Physical pixels of the outline rectangle.
[[nodiscard]] Result<void> show_region_frame(AppHandle&, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
[[nodiscard]] Result<void> hide_region_frame(AppHandle&);
[[nodiscard]] Result<void> win_minimize(WindowOps& window);
[[nodiscard]] Result<void> finish_region_select(WindowOps& window);
// The RegionShot of the still image.
[[nodiscard]] Result<nlohmann::ordered_json> begin_region_select(WindowOps& window);
// A Region, or null.
[[nodiscard]] Result<nlohmann::ordered_json> select_region();

} // namespace vimlo::commands
