#pragma once

// The looks of the two windows: `main` as the normal window, the recording control bar or
// the region overlay, and `regionframe`, the outline of the region being recorded. Every
// window operation's failure is ignored, so these commands always answer null.

#include "app/app_handle.h"
#include "enumerate/screen_rect.h"

#include <nlohmann/json.hpp>

#include <cstdint>

namespace vimlo {

struct RegionFramePayload {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t w { 0 };
    std::int32_t h { 0 };
    std::int32_t mon_x { 0 };
    std::int32_t mon_y { 0 };
};

// Members in ascending key order: {"h","monX","monY","w","x","y"}.
nlohmann::json serialize_region_frame_payload(RegionFramePayload const&);

// `width` and `height` in logical pixels; the window stays on its monitor.
void resize_main(WindowOps&, double width, double height);
// The 300 by 60 always-on-top bar, 28 logical pixels in from the primary monitor's corner.
void enter_recording_mode(WindowOps&);
void exit_recording_mode(WindowOps&);
void finish_region_select(WindowOps&);
void win_minimize(WindowOps&);

// The window labelled `regionframe`, or nullptr.
WindowOps* region_frame_window(AppHandle&);
void emit_region_frame_show(AppHandle&, RegionFramePayload const&);

// Stretches `regionframe` over the monitor under the region's centre, click-through, shown.
void show_region_frame(AppHandle&, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
void hide_region_frame(AppHandle&);

} // namespace vimlo
