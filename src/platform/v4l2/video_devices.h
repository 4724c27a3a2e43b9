#pragma once

// The cameras of this machine as Video4Linux2 presents them.

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo::platform {

struct VideoDevice {
    std::filesystem::path node; // /dev/videoN
    std::string name;           // the driver's card name, as UTF-8
    bool operator==(VideoDevice const&) const = default;
};

// Every /dev/video* node that can capture video, in the order of their numbers. A node that
// cannot be opened or asked is passed over.
std::vector<VideoDevice> list_video_capture_devices(std::filesystem::path const& device_folder = "/dev");

} // namespace vimlo::platform
