/*
 * Trims Unicode white space from both ends of a view without copying. The front is decoded
 * forwards and the back by stepping to the start of its last code point; each side stops at the
 * first one that does not decode or is not white space. The result points into the caller's text,
 * which must outlive it.
 */
#include "lib/white_space.h"

#include <cstdint>
#include <optional>

namespace vimlo {

namespace {

bool is_white_space(std::uint32_t c)
{
    return (c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0x85 || c == 0xa0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000;
}

struct Decoded {
    std::uint32_t code_point;
    std::size_t length;
};

// The code point that starts at `at`, or nothing when the bytes there are not UTF-8.
std::optional<Decoded> decode_at(std::string_view text, std::size_t at)
{
    auto const byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char const lead = byte(at);
    // The lead's high bits give the length: 0xe3 >> 4 is 0xe, so three bytes; a continuation byte
    // gives 0.
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    // The mask keeps the lead's own bits: for length 3 it is 0x0f, so e3 80 80 becomes 0x3000.
    std::uint32_t code_point = length == 1 ? lead : lead & (0xff >> (length + 1));
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return std::nullopt;
        code_point = (code_point << 6) | (byte(at + i) & 0x3f);
    }
    return Decoded { code_point, length };
}

// The start of the code point that ends just before `end`.
std::size_t start_before(std::string_view text, std::size_t end)
{
    // `end` must be above 0, or this wraps around.
    std::size_t at = end - 1;
    while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xc0) == 0x80 && end - at < 4)
        --at;
    return at;
}

} // namespace

std::string_view trim_white_space(std::string_view text)
{
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto const decoded = decode_at(text, begin);
        if (!decoded || !is_white_space(decoded->code_point))
            break;
        begin += decoded->length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t const at = start_before(text, end);
        auto const decoded = decode_at(text, at);
        // The code point must reach exactly to `end`: in 20 80 the blank decodes with length 1,
        // not 2, so trimming stops there.
        if (!decoded || at + decoded->length != end || !is_white_space(decoded->code_point))
            break;
        end = at;
    }
    return text.substr(begin, end - begin);
}

} // namespace vimlo
