#pragma once

// The cameras of this machine as Video4Linux2 presents them.

#include "platform/camera.h"

#include <filesystem>
#include <vector>

namespace vimlo::platform {

// Every /dev/video* node that can capture video, in the order of their numbers. A node that
// cannot be opened or asked is passed over.
std::vector<VideoDevice> list_video_capture_devices(std::filesystem::path const& device_folder = "/dev");

} // namespace vimlo::platform
