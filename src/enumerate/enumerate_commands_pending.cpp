// Stands in until the enumeration is built; delete this file with the real bodies.
#include "enumerate/enumerate_commands.h"

#include "lib/not_available.h"

namespace vimlo::commands {

Result<nlohmann::ordered_json> list_monitors() { return not_available_yet("list_monitors"); }
Result<nlohmann::ordered_json> list_windows() { return not_available_yet("list_windows"); }
Result<nlohmann::ordered_json> list_audio_devices() { return not_available_yet("list_audio_devices"); }

} // namespace vimlo::commands
