#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vimlo {

struct AudioDeviceInfo {
    std::string id;
    std::string name;
    std::string kind; // "output" or "input"
    bool is_default { false };
    bool operator==(AudioDeviceInfo const&) const = default;
};

// The two fixed entries, system sound first: a recording always takes the default output's
// sound and the default input, so no device is asked.
std::vector<AudioDeviceInfo> list_audio_devices();

// {"id","name","kind","isDefault"}.
nlohmann::ordered_json serialize_audio_device_info(AudioDeviceInfo const&);
nlohmann::ordered_json serialize_audio_device_infos(std::vector<AudioDeviceInfo> const&);

} // namespace vimlo
