#include "platform/x11/window_text.h"

#include <algorithm>

namespace vimlo::platform {

namespace {

void append_code_point(std::string& out, std::uint32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

constexpr std::uint32_t replacement_character = 0xFFFD;

// Decodes one well-formed UTF-8 sequence at the start of bytes; its length, or 0 when the
// bytes there do not start one.
std::size_t well_formed_length(std::span<std::uint8_t const> bytes)
{
    std::uint8_t lead = bytes[0];
    std::size_t length;
    std::uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || bytes[1] < low || bytes[1] > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF)
            return 0;
    }
    return length;
}

}

std::string window_text_to_utf8(std::span<std::uint8_t const> bytes, TextEncoding encoding)
{
    bytes = bytes.first(static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin()));
    std::string out;
    out.reserve(bytes.size());
    if (encoding == TextEncoding::Latin1) {
        for (std::uint8_t byte : bytes)
            append_code_point(out, byte);
        return out;
    }
    while (!bytes.empty()) {
        std::size_t length = well_formed_length(bytes);
        if (length == 0) {
            append_code_point(out, replacement_character);
            bytes = bytes.subspan(1);
            continue;
        }
        out.append(reinterpret_cast<char const*>(bytes.data()), length);
        bytes = bytes.subspan(length);
    }
    return out;
}

} // namespace vimlo::platform
