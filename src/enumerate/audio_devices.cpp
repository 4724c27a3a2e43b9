/*
 * Supplies a constant pair of audio device records and turns such records into JSON.
 */
#include "enumerate/audio_devices.h"

namespace vimlo {

std::vector<AudioDeviceInfo> list_audio_devices()
{
    return {
        { "default-output", "시스템 오디오 (기본 출력)", "output", true },
        { "default-input", "마이크 (기본 입력)", "input", true },
    };
}

nlohmann::ordered_json serialize_audio_device_info(AudioDeviceInfo const& device)
{
    // The ordered type keeps the keys as listed here; plain json would sort them.
    return nlohmann::ordered_json {
        { "id", device.id },
        { "name", device.name },
        { "kind", device.kind },
        { "isDefault", device.is_default },
    };
}

nlohmann::ordered_json serialize_audio_device_infos(std::vector<AudioDeviceInfo> const& devices)
{
    // Made an array explicitly, so that an empty list gives [] and not null.
    auto array = nlohmann::ordered_json::array();
    for (auto const& device : devices)
        array.push_back(serialize_audio_device_info(device));
    return array;
}

} // namespace vimlo
