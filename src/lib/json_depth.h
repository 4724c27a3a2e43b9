#pragma once

// How deep a JSON value may nest. Copying, comparing and writing a value recurse once per
// level, so a value nested without bound (a page's argument, a settings or side file edited
// by hand) would overflow the stack; every JSON the back end reads is held to this limit
// first. The program's own documents nest a few levels at most.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace vimlo {

// Containers nested inside each other: "[]" is one level, "[[1]]" two, a scalar none.
inline constexpr std::size_t json_depth_limit = 128;

// Whether the value holds containers nested more than `levels` deep. Walks the value
// without recursion, so any value can be measured.
[[nodiscard]] bool nests_deeper_than(nlohmann::json const&, std::size_t levels);

// One JSON document (white space around it allowed); none when it is not valid JSON or
// nests deeper than json_depth_limit.
[[nodiscard]] std::optional<nlohmann::json> parse_json_document(std::string_view text);

} // namespace vimlo
