#include "platform/camera.h"

#include "platform/v4l2/video_devices.h"

namespace vimlo::platform {

std::vector<VideoDevice> list_cameras()
{
    return list_video_capture_devices();
}

CameraInput camera_input()
{
    return CameraInput::Video4Linux2;
}

} // namespace vimlo::platform
