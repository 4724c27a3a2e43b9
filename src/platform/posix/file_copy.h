#pragma once

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <cstdint>

namespace vimlo::platform {

// Every byte of the open file `from`, from its start, appended to `to`; answers how many. A
// failure is the system's own error (a full disk is "No space left on device").
[[nodiscard]] Result<std::uint64_t> copy_contents(int from, FileDescriptor& to);

} // namespace vimlo::platform
