#pragma once

#include "enumerate/screen_rect.h"
#include "recorder/capture_process.h"

#include <chrono>
#include <filesystem>
#include <optional>

namespace vimlo {

// A started capture child and the segment file it writes.
struct CaptureSegment {
    CaptureProcess process;
    std::filesystem::path path;
    // The wall-clock time at which the segment's first frame was grabbed, when the child said.
    std::optional<std::chrono::system_clock::time_point> first_frame_at {};
    // What a screen segment shows of the virtual screen: the size of its frames and their
    // corner. None for a camera's.
    std::optional<ScreenRect> area {};
};

} // namespace vimlo
