/*
 * Builds time-stamped paths whose names were free when looked at; no file is created here, so
 * making it is left to the caller.
 */
#include "lib/stamped_path.h"

#include <ctime>
#include <fmt/format.h>

namespace vimlo {

std::string local_time_stamp()
{
    std::time_t const now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[32];
    auto const length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return std::string(text, length);
}

std::filesystem::path unused_stamped_path(std::filesystem::path const& folder, std::string_view prefix,
    std::string_view stamp, std::string_view extension)
{
    auto taken = [](std::filesystem::path const& path) {
        std::error_code error;
        // symlink_status looks at the name itself, so a link whose target is gone still counts as
        // taken.
        return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
    };
    auto path = folder / fmt::format("{}{}{}", prefix, stamp, extension);
    // With 20240102-030405 taken, the next tries end in 030405-2, then 030405-3.
    for (int number = 2; taken(path); ++number)
        path = folder / fmt::format("{}{}-{}{}", prefix, stamp, number, extension);
    return path;
}

} // namespace vimlo
