#pragma once

// The webcam capture child of one segment. A webcam that is missing, slow to list or does
// not start gives no webcam segment, never an error.

#include "platform/camera.h"
#include "recorder/capture_process.h"
#include "recorder/capture_segment.h"
#include "recorder/capture_settings.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vimlo {

// The cameras, listed on a worker thread; none when the listing has not answered within the
// deadline (the worker is left to finish alone and its late answer is dropped).
std::vector<platform::VideoDevice> list_webcams_within(std::chrono::milliseconds deadline,
    std::function<std::vector<platform::VideoDevice>()> list = [] { return platform::list_cameras(); });

// Starts webcam segment N (cam-{N:03}.mp4 in the session folder) from the camera named by
// the settings, else the first one, and keeps it when it still runs 350 ms later.
std::optional<CaptureSegment> start_webcam_segment(CaptureSettings const&, std::filesystem::path const& session_dir,
    std::uint32_t index, std::vector<platform::VideoDevice> const& cameras);
std::optional<CaptureSegment> start_webcam_segment(CaptureSettings const&, std::filesystem::path const& session_dir,
    std::uint32_t index);

} // namespace vimlo
