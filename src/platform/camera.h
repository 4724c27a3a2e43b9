#pragma once

// The cameras of this machine, and which of ffmpeg's camera inputs records one of them here.
// Core code asks here instead of naming the system's video devices itself.

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo::platform {

struct VideoDevice {
    std::filesystem::path node; // what the camera input opens: /dev/videoN under Video4Linux2
    std::string name;           // the name the user knows it by (the driver's card name), as UTF-8
    bool operator==(VideoDevice const&) const = default;
};

// Every camera that can capture video, in the system's order. One that cannot be opened or
// asked is passed over.
std::vector<VideoDevice> list_cameras();

enum class CameraInput {
    Video4Linux2, // "-f v4l2" of the device's node
    DirectShow,   // the program's Windows build: "-f dshow" of the device's name
};

// The camera input of this platform.
CameraInput camera_input();

} // namespace vimlo::platform
