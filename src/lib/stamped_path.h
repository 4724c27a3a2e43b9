#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo {

// The local time now as the program stamps file and folder names: "%Y%m%d-%H%M%S".
[[nodiscard]] std::string local_time_stamp();

// `folder`/`prefix``stamp``extension`, or, when a file of that name is already there
// (two recordings or screenshots within one second), the same name with "-2", "-3", …
// after the stamp, so that a new file never takes the place of an earlier one.
[[nodiscard]] std::filesystem::path unused_stamped_path(std::filesystem::path const& folder, std::string_view prefix,
    std::string_view stamp, std::string_view extension);

} // namespace vimlo
