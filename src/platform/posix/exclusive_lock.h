#pragma once

#include "lib/result.h"
#include "platform/file_descriptor.h"

namespace vimlo::platform {

// Takes the open file's exclusive lock without waiting: another holder's lock is the system's
// "would block" error. The lock is held for as long as the descriptor is open.
[[nodiscard]] Result<FileDescriptor> locked_without_waiting(FileDescriptor);

} // namespace vimlo::platform
