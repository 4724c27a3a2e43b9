/*
 * Formats a command's name into the AppError that refuses that command.
 */
#include "lib/not_available.h"

#include <fmt/format.h>

namespace vimlo {

AppError not_available_yet(std::string_view command)
{
    return AppError::message(fmt::format("{} is not available in this build yet", command));
}

} // namespace vimlo
