#pragma once

// Reading typed values out of a JSON argument. A failed read carries the reason in the JSON
// reader's own words ("invalid type: string \"800\", expected f64"), which the page has always
// been shown inside the dispatcher's invalid-args text.

#include <nlohmann/json.hpp>

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace vimlo {

struct ReadError {
    std::string reason;
};

// A value read from JSON, or why it could not be.
template<typename T>
class [[nodiscard]] Read {
public:
    Read(T value)
        : m_storage(std::in_place_index<0>, std::move(value))
    {
    }
    Read(ReadError error)
        : m_storage(std::in_place_index<1>, std::move(error))
    {
    }

    bool is_ok() const { return m_storage.index() == 0; }
    T& value()
    {
        assert(is_ok());
        return std::get<0>(m_storage);
    }
    T const& value() const
    {
        assert(is_ok());
        return std::get<0>(m_storage);
    }
    std::string const& reason() const
    {
        assert(!is_ok());
        return std::get<1>(m_storage).reason;
    }

private:
    std::variant<T, ReadError> m_storage;
};

// How the JSON reader names a value it did not expect: "integer `5`", "floating point `1.5`",
// "string \"a\"", "boolean `true`", "null", "sequence", "map".
[[nodiscard]] std::string describe_unexpected(nlohmann::json const&);

[[nodiscard]] ReadError invalid_type(nlohmann::json const& found, std::string_view expected);
[[nodiscard]] ReadError invalid_value(nlohmann::json const& found, std::string_view expected);

// The field kinds of the command records and arguments.
[[nodiscard]] Read<std::string> read_text(nlohmann::json const&);
[[nodiscard]] Read<std::optional<std::string>> read_optional_text(nlohmann::json const&); // null is none
[[nodiscard]] Read<bool> read_bool(nlohmann::json const&);
[[nodiscard]] Read<std::uint32_t> read_u32(nlohmann::json const&);
[[nodiscard]] Read<std::int32_t> read_i32(nlohmann::json const&);
[[nodiscard]] Read<float> read_f32(nlohmann::json const&);  // rounded to the nearest float
[[nodiscard]] Read<double> read_f64(nlohmann::json const&);

} // namespace vimlo
