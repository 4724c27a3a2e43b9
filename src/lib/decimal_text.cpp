/*
 * Strict helpers for decimal text that report bad input through their return value and do not
 * throw.
 */
#include "lib/decimal_text.h"

#include <charconv>

namespace vimlo {

std::optional<std::int64_t> parse_signed_decimal(std::string_view text)
{
    std::string_view digits = text;
    if (text.starts_with('+') || text.starts_with('-'))
        digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // from_chars accepts a leading "-" but no "+", so only the plus is dropped. Keeping the minus
    // lets the lowest 64-bit value parse, whose magnitude alone would overflow.
    std::string_view const number = text.starts_with('+') ? digits : text;
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size())
        return std::nullopt;
    return value;
}

bool is_decimal_digits(std::string_view text)
{
    return text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string_view trim_ascii_space(std::string_view text)
{
    constexpr std::string_view space = " \t\n\r\f\v";
    auto const first = text.find_first_not_of(space);
    // For blank text, substr would throw on a start of npos.
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

} // namespace vimlo
