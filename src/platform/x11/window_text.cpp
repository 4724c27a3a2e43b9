#include "platform/x11/window_text.h"

#include "lib/utf8.h"

#include <algorithm>

namespace vimlo::platform {

std::string window_text_to_utf8(std::span<std::uint8_t const> bytes, TextEncoding encoding)
{
    bytes = bytes.first(static_cast<std::size_t>(std::find(bytes.begin(), bytes.end(), 0) - bytes.begin()));
    if (encoding == TextEncoding::Latin1) {
        std::string out;
        out.reserve(bytes.size() * 2);
        for (std::uint8_t byte : bytes) {
            if (byte < 0x80) {
                out += char(byte);
            } else {
                out += char(0xC0 | (byte >> 6));
                out += char(0x80 | (byte & 0x3F));
            }
        }
        return out;
    }
    return utf8_lossy(std::string_view(reinterpret_cast<char const*>(bytes.data()), bytes.size()));
}

} // namespace vimlo::platform
