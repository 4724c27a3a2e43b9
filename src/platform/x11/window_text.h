#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vimlo::platform {

enum class TextEncoding {
    Utf8,   // UTF8_STRING properties
    Latin1, // STRING properties (and, as the nearest reading, anything else)
};

// A window's text property as valid UTF-8: each ill-formed UTF-8 subsequence becomes one
// U+FFFD, and
// the text ends at its first NUL (a list of several texts keeps only the first).
std::string window_text_to_utf8(std::span<std::uint8_t const> bytes, TextEncoding);

} // namespace vimlo::platform
