#include "lib/json_depth.h"

#include <utility>
#include <vector>

namespace vimlo {

bool nests_deeper_than(nlohmann::json const& value, std::size_t levels)
{
    std::vector<std::pair<nlohmann::json const*, std::size_t>> pending { { &value, 1 } };
    while (!pending.empty()) {
        auto const [current, level] = pending.back();
        pending.pop_back();
        if (!current->is_structured())
            continue;
        if (level > levels)
            return true;
        for (auto const& member : *current)
            pending.emplace_back(&member, level + 1);
    }
    return false;
}

std::optional<nlohmann::json> parse_json_document(std::string_view text)
{
    // The parser itself keeps its nesting on the heap; only what is done with the value
    // afterwards recurses.
    auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, /* allow_exceptions */ false);
    if (value.is_discarded() || nests_deeper_than(value, json_depth_limit))
        return std::nullopt;
    return value;
}

} // namespace vimlo
