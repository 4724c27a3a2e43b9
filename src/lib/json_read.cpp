/*
 * Turns single JSON values into typed C++ values, or into a text that says why that failed. Each
 * reader tests the JSON kind before it takes the value out, and nothing is parsed out of a string,
 * so "5" is never taken for a number. A value of the wrong kind is reported through invalid_type
 * and an integer outside the target's range through invalid_value; both name the offending value
 * with describe_unexpected. The functions share no state, so they can be called in any order.
 */
#include "lib/json_read.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <limits>

namespace vimlo {

namespace {

// A float as the reader's messages show it: every digit before the point spelled out, and a
// decimal point always present ("640.0", "1000000000000000000000.0").
std::string plain_float_text(double value)
{
    // NaN and the infinities must leave before to_chars: their text has no 'e', and the exponent
    // parsing below depends on one.
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-inf" : "inf";
    // Negative zero is not less than 0, so the sign tests below would miss it and copy its '-' in
    // among the digits.
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    char buffer[64];
    // Without a precision, to_chars gives the fewest digits that read back to the same double: 640
    // becomes "6.4e+02".
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error; // 64 bytes hold every double in scientific form
    std::string_view const text(buffer, static_cast<std::size_t>(end - buffer));
    std::string digits;
    std::size_t const e = text.find('e');
    for (std::size_t i = value < 0 ? 1 : 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // The exponent counts from behind the first digit, hence the 1 added: "6.4e+02" has 3 digits
    // before the point.
    int const point = std::stoi(std::string(text.substr(e + 1))) + 1; // digits before the point
    int const length = static_cast<int>(digits.size());
    std::string out = value < 0 ? "-" : "";
    // 0.05 is "5e-02", so point is -1 and one zero goes between "0." and the 5.
    if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point >= length) {
        // 640 has digits "64" and point 3, so one zero is appended before ".0".
        out += digits;
        out.append(static_cast<std::size_t>(point - length), '0');
        out += ".0";
    } else {
        // 12.5 has digits "125" and point 2, which splits them into "12" and "5".
        out += digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(point));
    }
    return out;
}

void append_code_point_escape(std::string& out, std::uint32_t code_point)
{
    out += fmt::format("\\u{{{:x}}}", code_point);
}

// A string quoted and escaped as the reader's messages show it.
std::string debug_quoted(std::string const& text)
{
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        // The continue in each case moves on to the next byte of the text; only break reaches the
        // tests below the switch.
        switch (c) {
        case '\0': out += "\\0"; continue;
        case '\t': out += "\\t"; continue;
        case '\r': out += "\\r"; continue;
        case '\n': out += "\\n"; continue;
        case '\\': out += "\\\\"; continue;
        case '"': out += "\\\""; continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7f) {
            // U+0085 is stored as the bytes c2 85, and after c2 the second byte equals the code
            // point. The length test keeps a c2 at the very end from reading past the text.
            append_code_point_escape(out, c);
        } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0) {
            // U+0080 to U+009F, the second block of control characters.
            append_code_point_escape(out, static_cast<unsigned char>(text[i + 1]));
            // The second byte has been used up and must not be copied as well.
            ++i;
        } else {
            // Other bytes pass unchanged, which leaves multi-byte UTF-8 characters whole.
            out += static_cast<char>(c);
        }
    }
    out += '"';
    return out;
}

} // namespace

std::string describe_unexpected(nlohmann::json const& value)
{
    switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return "null";
    case nlohmann::json::value_t::boolean:
        return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
        return fmt::format("integer `{}`", value.get<std::int64_t>());
    // Unsigned numbers have their own case because one above 9223372036854775807 does not fit the
    // signed type.
    case nlohmann::json::value_t::number_unsigned:
        return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
        return fmt::format("floating point `{}`", plain_float_text(value.get<double>()));
    case nlohmann::json::value_t::string:
        return "string " + debug_quoted(value.get_ref<std::string const&>());
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::binary:
        return "sequence";
    case nlohmann::json::value_t::object:
        return "map";
    }
    return "null";
}

ReadError invalid_type(nlohmann::json const& found, std::string_view expected)
{
    return { fmt::format("invalid type: {}, expected {}", describe_unexpected(found), expected) };
}

// For a value of the right kind but out of range: 4294967296 read as u32 gives "invalid value:
// integer `4294967296`, expected u32".
ReadError invalid_value(nlohmann::json const& found, std::string_view expected)
{
    return { fmt::format("invalid value: {}, expected {}", describe_unexpected(found), expected) };
}

Read<std::string> read_text(nlohmann::json const& value)
{
    if (!value.is_string())
        return invalid_type(value, "a string");
    return value.get<std::string>();
}

Read<std::optional<std::string>> read_optional_text(nlohmann::json const& value)
{
    // Null is a successful read of an empty optional, not an error.
    if (value.is_null())
        return std::optional<std::string>();
    if (!value.is_string())
        return invalid_type(value, "a string");
    return std::optional<std::string>(value.get<std::string>());
}

Read<bool> read_bool(nlohmann::json const& value)
{
    if (!value.is_boolean())
        return invalid_type(value, "a boolean");
    return value.get<bool>();
}

namespace {

// Int may have at most 32 bits: the signed branch casts both of its limits to int64, where the
// maximum of a 64-bit unsigned type would not fit.
template<typename Int>
Read<Int> read_integer(nlohmann::json const& value, std::string_view expected)
{
    // This test has to come first, since is_number_integer is also true for unsigned numbers.
    if (value.is_number_unsigned()) {
        auto const number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
            return invalid_value(value, expected);
        return static_cast<Int>(number);
    }
    if (value.is_number_integer()) {
        auto const number = value.get<std::int64_t>();
        // The comparison is made in 64 bits, before narrowing, so -1 is refused for u32 instead of
        // wrapping to 4294967295.
        if (number < static_cast<std::int64_t>(std::numeric_limits<Int>::min())
            || number > static_cast<std::int64_t>(std::numeric_limits<Int>::max()))
            return invalid_value(value, expected);
        return static_cast<Int>(number);
    }
    // Floating point numbers end here too: 5.0 is refused although it is integral.
    return invalid_type(value, expected);
}

} // namespace

Read<std::uint32_t> read_u32(nlohmann::json const& value)
{
    return read_integer<std::uint32_t>(value, "u32");
}

Read<std::int32_t> read_i32(nlohmann::json const& value)
{
    return read_integer<std::int32_t>(value, "i32");
}

Read<float> read_f32(nlohmann::json const& value)
{
    if (!value.is_number())
        return invalid_type(value, "f32");
    // Straight from the integer, so that a large one is rounded once, not twice.
    if (value.is_number_unsigned())
        return static_cast<float>(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return static_cast<float>(value.get<std::int64_t>());
    return static_cast<float>(value.get<double>());
}

Read<double> read_f64(nlohmann::json const& value)
{
    if (!value.is_number())
        return invalid_type(value, "f64");
    // Integers are accepted and converted; above 2^53 they may be rounded, as 9007199254740993
    // becomes 9007199254740992.
    return value.get<double>();
}

} // namespace vimlo
