/*
 * Turns accelerator text into a hotkey by splitting it at "+" and sorting each piece into modifier
 * or key. Pieces are compared in folded case, lower for the modifier words and upper for the keys,
 * and the key ends up as a code such as "KeyR". The first piece that is neither, or a second key,
 * ends the parse without a result.
 */
#include "hotkeys/accelerator.h"

#include "lib/white_space.h"

#include <array>
#include <string>
#include <utility>

namespace vimlo {

namespace {

// Folds ASCII letters only and leaves other bytes alone, so the result does not depend on the
// locale and UTF-8 text stays intact.
std::string ascii_folded(std::string_view text, bool upper)
{
    std::string out(text);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<Modifier> modifier_word(std::string const& lower)
{
    if (lower == "alt" || lower == "option")
        return Modifier::Alt;
    if (lower == "ctrl" || lower == "control")
        return Modifier::Control;
    if (lower == "shift")
        return Modifier::Shift;
    if (lower == "win" || lower == "cmd" || lower == "command" || lower == "meta" || lower == "super")
        return Modifier::Super;
    return std::nullopt;
}

constexpr int highest_function_key = 35;

std::optional<std::string> function_key(std::string const& upper)
{
    if (upper.size() < 2 || upper[0] != 'F')
        return std::nullopt;
    std::string_view const digits = std::string_view(upper).substr(1);
    int number = 0;
    for (char const c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        // Stops long digit runs before the int can overflow: 35 may still take one more digit, so
        // the number never exceeds 359, and the range check below refuses that.
        if (number > highest_function_key)
            return std::nullopt;
        number = number * 10 + (c - '0');
    }
    // Only names of the key table: no F0, no leading zero, nothing above F35.
    if (digits[0] == '0' || number < 1 || number > highest_function_key)
        return std::nullopt;
    return upper;
}

std::optional<std::string> key_code(std::string const& upper)
{
    // The single-character tests come first, so a lone "F" is the letter key "KeyF" and not an
    // unfinished function key.
    if (upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z')
        return "Key" + upper;
    if (upper.size() == 1 && upper[0] >= '0' && upper[0] <= '9')
        return "Digit" + upper;
    if (auto function = function_key(upper))
        return function;
    static std::array<std::pair<std::string_view, std::string_view>, 20> const named { {
        { "UP", "ArrowUp" }, { "DOWN", "ArrowDown" }, { "LEFT", "ArrowLeft" }, { "RIGHT", "ArrowRight" },
        { "HOME", "Home" }, { "END", "End" }, { "PGUP", "PageUp" }, { "PAGEUP", "PageUp" },
        { "PGDN", "PageDown" }, { "PAGEDOWN", "PageDown" }, { "SPACE", "Space" }, { "ENTER", "Enter" },
        { "RETURN", "Enter" }, { "ESC", "Escape" }, { "ESCAPE", "Escape" }, { "TAB", "Tab" },
        { "INS", "Insert" }, { "INSERT", "Insert" }, { "DEL", "Delete" }, { "DELETE", "Delete" },
    } };
    for (auto const& [word, code] : named) {
        if (upper == word)
            return std::string(code);
    }
    return std::nullopt;
}

} // namespace

std::optional<Hotkey> parse_accelerator(std::string_view text)
{
    Hotkey hotkey;
    bool have_key = false;
    std::size_t start = 0;
    // The bound includes text.size() so that the piece after a trailing "+" is visited too; it is
    // empty and skipped. After the last piece, start is size + 1 and the loop ends.
    while (start <= text.size()) {
        std::size_t const plus = text.find('+', start);
        std::size_t const end = plus == std::string_view::npos ? text.size() : plus;
        std::string_view const piece = trim_white_space(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        if (auto modifier = modifier_word(ascii_folded(piece, false))) {
            // Repeated modifiers merge in the bit set, so "Ctrl+Control+R" equals "Ctrl+R".
            hotkey.modifiers = hotkey.modifiers | *modifier;
            continue;
        }
        if (have_key)
            return std::nullopt;
        auto code = key_code(ascii_folded(piece, true));
        if (!code)
            return std::nullopt;
        hotkey.code = std::move(*code);
        have_key = true;
    }
    // Modifiers alone, as in "Ctrl+Alt", and empty text make no hotkey.
    if (!have_key)
        return std::nullopt;
    return hotkey;
}

} // namespace vimlo
