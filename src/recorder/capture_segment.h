#pragma once

#include "recorder/capture_process.h"

#include <filesystem>

namespace vimlo {

// A started capture child and the segment file it writes.
struct CaptureSegment {
    CaptureProcess process;
    std::filesystem::path path;
};

} // namespace vimlo
