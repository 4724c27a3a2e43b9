/*
 * Walks text one character or ill-formed run at a time. A single classifier says how many bytes a
 * step takes and whether they are well formed; the validity check stops at the first bad step,
 * while the lossy conversion writes U+FFFD for it and goes on. Every step takes at least one byte,
 * so both loops end.
 */
#include "lib/utf8.h"

namespace vimlo {

namespace {

struct Sequence {
    std::size_t length; // bytes taken: the whole character, or the ill-formed part
    bool valid;
};

// Reads one character at `start` by the well-formed byte sequences of Unicode (table 3-7).
Sequence next_sequence(std::string_view text, std::size_t start)
{
    // The caller keeps `start` below text.size(); an empty text never gets here.
    auto const lead = static_cast<unsigned char>(text[start]);
    if (lead < 0x80)
        return { 1, true };
    std::size_t continuation_bytes = 0;
    // The range for the second byte only: some leads narrow it to shut out overlong forms,
    // surrogates and values above U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation_bytes = 1;
    } else if (lead == 0xE0) {
        continuation_bytes = 2;
        low = 0xA0;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        continuation_bytes = 2;
    } else if (lead == 0xED) {
        continuation_bytes = 2;
        high = 0x9F;
    } else if (lead == 0xF0) {
        continuation_bytes = 3;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        continuation_bytes = 3;
    } else if (lead == 0xF4) {
        continuation_bytes = 3;
        high = 0x8F;
    } else {
        return { 1, false };
    }
    for (std::size_t offset = 1; offset <= continuation_bytes; ++offset) {
        if (start + offset >= text.size())
            return { offset, false };
        auto const byte = static_cast<unsigned char>(text[start + offset]);
        // The byte that does not fit is left out of the length and read again as a lead: E2 82 41
        // gives length 2, ill-formed, and the "A" survives.
        if (byte < low || byte > high)
            return { offset, false };
        low = 0x80;
        high = 0xBF;
    }
    return { continuation_bytes + 1, true };
}

} // namespace

bool is_valid_utf8(std::string_view text)
{
    for (std::size_t at = 0; at < text.size();) {
        auto const sequence = next_sequence(text, at);
        if (!sequence.valid)
            return false;
        at += sequence.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view text)
{
    std::string result;
    // Only a first guess: U+FFFD takes three bytes, so a replaced single byte makes the result
    // longer than the text.
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        auto const sequence = next_sequence(text, at);
        if (sequence.valid)
            result.append(text.substr(at, sequence.length));
        else
            result.append("\xEF\xBF\xBD");
        at += sequence.length;
    }
    return result;
}

std::string path_text(std::filesystem::path const& path)
{
    return utf8_lossy(path.native());
}

} // namespace vimlo
