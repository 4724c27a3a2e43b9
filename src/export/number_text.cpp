/*
 * Turns single-precision numbers into text, through snprintf for a fixed number of decimals and
 * through to_chars for the shortest exact form.
 */
#include "export/number_text.h"

#include <charconv>
#include <cstdio>

namespace vimlo {

namespace {

std::string printf_text(char const* format, double value)
{
    char buffer[64];
    int const length = std::snprintf(buffer, sizeof buffer, format, value);
    if (length < 0)
        return {};
    // snprintf returns the length the full text needs, even when it was cut, so a result that
    // fills the buffer means the text did not fit.
    if (static_cast<std::size_t>(length) < sizeof buffer)
        return std::string(buffer, static_cast<std::size_t>(length));
    // Only huge values (an absurd time from a side file) get here.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    // Drops the terminating zero's extra byte.
    text.resize(static_cast<std::size_t>(length));
    return text;
}

} // namespace

std::string fixed3(float value) { return printf_text("%.3f", value); }

std::string fixed4(float value) { return printf_text("%.4f", value); }

std::string whole(float value) { return printf_text("%.0f", value); }

std::string shortest(float value)
{
    char buffer[64];
    auto const result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace vimlo
