#pragma once

#include <string_view>

namespace vimlo {

// The text without the Unicode white space (blanks, tabs, line breaks, no-break and ideographic
// spaces, ...) at either end. Text that is not UTF-8 is trimmed of ASCII white space only.
[[nodiscard]] std::string_view trim_white_space(std::string_view);

[[nodiscard]] inline bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

} // namespace vimlo
