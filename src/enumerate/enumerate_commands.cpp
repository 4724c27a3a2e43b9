/*
 * Joins each enumeration to its serializer and returns the JSON array as a successful Result.
 */
#include "enumerate/enumerate_commands.h"

#include "enumerate/audio_devices.h"
#include "enumerate/monitors.h"
#include "enumerate/windows.h"

namespace vimlo::commands {

Result<nlohmann::ordered_json> list_monitors()
{
    return serialize_monitor_infos(enumerate_monitors());
}

Result<nlohmann::ordered_json> list_windows()
{
    // Qualified because the bare name would find this function itself.
    return serialize_window_infos(vimlo::list_windows());
}

Result<nlohmann::ordered_json> list_audio_devices()
{
    return serialize_audio_device_infos(vimlo::list_audio_devices());
}

} // namespace vimlo::commands
