#pragma once

// The dispatcher's entry points of the enumeration commands. They live in their own
// namespace so that they may share a name with the records' own functions.

#include "lib/result.h"

#include <nlohmann/json.hpp>

namespace vimlo::commands {

// Arrays of MonitorInfo, WindowInfo and AudioDeviceInfo; none of them fails once built.
[[nodiscard]] Result<nlohmann::ordered_json> list_monitors();
[[nodiscard]] Result<nlohmann::ordered_json> list_windows();
[[nodiscard]] Result<nlohmann::ordered_json> list_audio_devices();

} // namespace vimlo::commands
