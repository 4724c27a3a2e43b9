#pragma once

#include "lib/result.h"
#include "platform/process.h"

namespace vimlo {

// Runs a command to its end with all three streams connected to nothing and answers how it
// ended. Any failure to start it, a missing program included, is an I/O error.
[[nodiscard]] Result<platform::ExitStatus> run_quietly(platform::Command);

} // namespace vimlo
