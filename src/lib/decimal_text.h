#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vimlo {

// A signed 64-bit decimal: an optional "+" or "-", then digits only; nothing for an empty
// text, a lone sign, any other character or an overflow.
std::optional<std::int64_t> parse_signed_decimal(std::string_view);

// Whether every character of the text is one of the ASCII digits 0 to 9 (so an empty text is).
bool is_decimal_digits(std::string_view);

// The text without the ASCII white space around it.
std::string_view trim_ascii_space(std::string_view);

} // namespace vimlo
