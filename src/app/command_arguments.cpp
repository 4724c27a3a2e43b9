/*
 * Finds one argument in a call's payload, as a pointer, a refusal text or neither, and words the
 * reasons that read_argument answers with when an argument cannot be read.
 */
#include "app/command_arguments.h"

#include "lib/json_depth.h"

#include <fmt/format.h>

namespace vimlo {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason)
{
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_key_reason(std::string_view command, std::string_view key)
{
    return fmt::format("command {} missing required key {}", command, key);
}

PayloadMember find_payload_member(Invocation const& call, std::string_view key)
{
    // Raw bytes have no keys, so even an optional argument is refused here instead of taking its
    // empty value.
    if (std::holds_alternative<std::vector<std::uint8_t>>(call.payload)) {
        return { nullptr,
            fmt::format("command {} expected a value for key {} but the IPC call used a bytes payload", call.name, key) };
    }
    auto const& payload = std::get<nlohmann::json>(call.payload);
    if (!payload.is_object())
        return {};
    // A key that is present with a JSON null counts as found; the slot's reader decides what null
    // means.
    auto const it = payload.find(key);
    if (it == payload.end())
        return {};
    // Checked before anything copies the value, which would recurse once per level.
    if (nests_deeper_than(*it, json_depth_limit))
        return { nullptr, fmt::format("recursion limit exceeded: the value nests deeper than {} levels", json_depth_limit) };
    // Points into the call's own payload, so it must not outlive the call.
    return { &*it, std::nullopt };
}

namespace arg {

Read<nlohmann::json> read_any(nlohmann::json const& value)
{
    return value;
}

} // namespace arg

} // namespace vimlo
