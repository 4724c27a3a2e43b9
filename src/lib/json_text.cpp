/*
 * Writes a JSON value as compact or indented text. Each write_json overload makes a Writer for its
 * own JSON class, starts it at depth 0 and moves the finished text out. Inside the Writer, write
 * handles one value and write_container handles the brackets, commas and line breaks around
 * members; they call each other for nested values and append to one shared string. Finite floats
 * go through json_float_text, which gets digits and a power of ten from shortest_decimal and then
 * picks plain or exponent form.
 */
#include "lib/json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace vimlo {

namespace {

// A number split into sign, digits and power of ten: 1500 is "15" with exponent 2, and 0.25 is
// "25" with exponent -2.
struct Decimal {
    bool negative { false };
    std::string digits; // no leading or trailing zeros, at least one digit
    int exponent { 0 }; // value = digits * 10^exponent
};

// The value must be finite, because the text of an infinity or NaN has no 'e' to split at.
Decimal shortest_decimal(double value)
{
    char buffer[64];
    auto const [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error; // 64 bytes hold every double in scientific form
    std::string_view const text(buffer, static_cast<std::size_t>(end - buffer));
    Decimal decimal;
    std::size_t at = 0;
    if (text[at] == '-') {
        decimal.negative = true;
        ++at;
    }
    auto const e = text.find('e');
    for (std::size_t i = at; i < e; ++i) {
        if (text[i] != '.')
            decimal.digits += text[i];
    }
    int const exponent = std::stoi(std::string(text.substr(e + 1)));
    // Taking the point out of the digits shifts the exponent by the digits behind it: "1.2345e+02"
    // becomes 12345 with exponent 2 - 5 + 1 = -2.
    decimal.exponent = exponent - static_cast<int>(decimal.digits.size()) + 1;
    // Each zero dropped raises the exponent by one, so the value stays the same.
    while (decimal.digits.size() > 1 && decimal.digits.back() == '0') {
        decimal.digits.pop_back();
        ++decimal.exponent;
    }
    return decimal;
}

void append_escaped(std::string& out, std::string const& text)
{
    static char const hex[] = "0123456789abcdef";
    out += '"';
    // The byte must be unsigned: as a negative char, a UTF-8 byte above 0x7f would pass the c <
    // 0x20 test and be escaped.
    for (unsigned char const c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xf];
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

// A template because json, which sorts its keys, and ordered_json, which keeps insertion order,
// are different classes.
template<typename Json>
class Writer {
public:
    explicit Writer(JsonLayout layout)
        : m_pretty(layout == JsonLayout::Pretty)
    {
    }

    // Appends one value to m_out. The depth is that of the value itself; its members are written
    // one level deeper.
    void write(Json const& value, int depth)
    {
        switch (value.type()) {
        case nlohmann::json::value_t::object:
            // The callback gets the iterator and not the element, since the key can be reached
            // only through the iterator.
            write_container(value, depth, '{', '}', [&](auto const& it) {
                append_escaped(m_out, it.key());
                m_out += m_pretty ? ": " : ":";
                write(it.value(), depth + 1);
            });
            break;
        case nlohmann::json::value_t::array:
            write_container(value, depth, '[', ']', [&](auto const& it) { write(*it, depth + 1); });
            break;
        case nlohmann::json::value_t::string:
            append_escaped(m_out, value.template get_ref<std::string const&>());
            break;
        case nlohmann::json::value_t::boolean:
            m_out += value.template get<bool>() ? "true" : "false";
            break;
        case nlohmann::json::value_t::number_integer:
            m_out += std::to_string(value.template get<std::int64_t>());
            break;
        case nlohmann::json::value_t::number_unsigned:
            m_out += std::to_string(value.template get<std::uint64_t>());
            break;
        case nlohmann::json::value_t::number_float: {
            double const number = value.template get<double>();
            // JSON has no spelling for these; null is what every JSON writer falls back to.
            m_out += std::isfinite(number) ? json_float_text(number) : "null";
            break;
        }
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
        case nlohmann::json::value_t::binary:
            m_out += "null";
            break;
        }
    }

    // Moves the text out, so it is called once, after the outermost write has returned.
    std::string take() { return std::move(m_out); }

private:
    template<typename Member>
    void write_container(Json const& value, int depth, char open, char close, Member member)
    {
        m_out += open;
        // Leaving early keeps an empty container as "{}" or "[]", without a line break in the
        // pretty layout.
        if (value.empty()) {
            m_out += close;
            return;
        }
        bool first = true;
        for (auto it = value.begin(); it != value.end(); ++it) {
            // The comma goes before every member but the first, so none trails after the last.
            if (!first)
                m_out += ',';
            first = false;
            line_break(depth + 1);
            member(it);
        }
        // The closing bracket is indented like the container, one level less than its members.
        line_break(depth);
        m_out += close;
    }

    void line_break(int depth)
    {
        if (!m_pretty)
            return;
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(depth) * 2, ' ');
    }

    bool m_pretty;
    std::string m_out;
};

} // namespace

std::string json_float_text(double value)
{
    if (value == 0)
        return std::signbit(value) ? "-0.0" : "0.0";
    Decimal const d = shortest_decimal(value);
    int const length = static_cast<int>(d.digits.size());
    // For 123.45, digits "12345" and exponent -2 give 5 - 2 = 3.
    int const point = length + d.exponent; // digits before the decimal point
    std::string out = d.negative ? "-" : "";
    // Integral values: 100 is "1" with exponent 2, so two zeros and ".0" follow. 1e15 has 16
    // digits and is still spelled out, while 1e16 has 17 and takes the exponent form.
    if (d.exponent >= 0 && point <= 16) {
        out += d.digits;
        out.append(static_cast<std::size_t>(d.exponent), '0');
        out += ".0";
    } else if (point > 0 && point <= 16) {
        out += d.digits.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += d.digits.substr(static_cast<std::size_t>(point));
    } else if (point > -5 && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += d.digits;
    } else {
        // Exponent form puts one digit before the point, hence point - 1: 1.5e-7 has point -6. A
        // lone digit gets no '.', as in "1e21".
        out += d.digits[0];
        if (length > 1) {
            out += '.';
            out += d.digits.substr(1);
        }
        out += 'e';
        out += std::to_string(point - 1);
    }
    return out;
}

std::string write_json(nlohmann::json const& value, JsonLayout layout)
{
    Writer<nlohmann::json> writer(layout);
    writer.write(value, 0);
    return writer.take();
}

std::string write_json(nlohmann::ordered_json const& value, JsonLayout layout)
{
    Writer<nlohmann::ordered_json> writer(layout);
    writer.write(value, 0);
    return writer.take();
}

} // namespace vimlo
