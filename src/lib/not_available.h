#pragma once

#include "lib/app_error.h"

#include <string_view>

namespace vimlo {

// The answer of a command whose part of the program is not built yet: a plain failure the
// page shows in its error banner, never a pretended success.
[[nodiscard]] AppError not_available_yet(std::string_view command);

} // namespace vimlo
