#pragma once

// The part of the recording settings that the capture children act on.

#include "enumerate/screen_rect.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vimlo {

struct CaptureSettings {
    std::string mode {}; // "region", "window", anything else for a whole monitor
    std::optional<ScreenRect> region {};
    std::optional<std::string> window_id {}; // a window handle as signed decimal text
    std::optional<std::string> monitor_id {};
    std::uint32_t fps { 30 };
    bool smooth_cursor { false }; // the pointer is drawn later from the cursor side file, not grabbed
    bool webcam_enabled { false };
    std::optional<std::string> webcam_device_id {}; // a camera's name
};

} // namespace vimlo
