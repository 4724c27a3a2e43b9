#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo {

[[nodiscard]] bool is_valid_utf8(std::string_view);

// The text with every maximal ill-formed subsequence replaced by one U+FFFD, as the
// answers of commands carry file names that the file system does not hold to UTF-8.
[[nodiscard]] std::string utf8_lossy(std::string_view);

// A path as the text that answers carry.
[[nodiscard]] std::string path_text(std::filesystem::path const&);

} // namespace vimlo
