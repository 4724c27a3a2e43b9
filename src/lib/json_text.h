#pragma once

// JSON texts in the forms the page and config.json have always had: numbers as the shortest
// text that reads back to the same value (1e21, 1.5e-7, 100.0), strings escaped only where
// JSON requires it (non-ASCII stays UTF-8), and objects in the order the value keeps them.

#include <nlohmann/json.hpp>

#include <string>

namespace vimlo {

enum class JsonLayout {
    Compact, // no blanks at all
    Pretty,  // one member or element per line, two blanks per level, "{}" and "[]" when empty
};

[[nodiscard]] std::string write_json(nlohmann::json const&, JsonLayout = JsonLayout::Compact);
[[nodiscard]] std::string write_json(nlohmann::ordered_json const&, JsonLayout = JsonLayout::Compact);

// A finite double as the JSON writer spells it: shortest round-trip digits, a decimal
// point kept on integral values ("100.0"), exponents beyond 16 integer digits or below
// 1e-5 written as "1e21" / "1.5e-7".
[[nodiscard]] std::string json_float_text(double);

} // namespace vimlo
