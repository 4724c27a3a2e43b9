#pragma once

// The argument kinds of the command table and how each is read from a call's payload.

#include "app/dispatcher.h"
#include "lib/json_read.h"

#include <optional>
#include <string>
#include <string_view>

namespace vimlo {

enum class ArgumentKind {
    Text,
    OptionalText,
    Number,
    Integer,
    Record,
    AnyValue,
};

struct ArgumentInfo {
    std::string_view key;
    ArgumentKind kind;
};

// "invalid args `{key}` for command `{command}`: {reason}"
[[nodiscard]] std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view reason);

// Where an argument's value is found in a payload.
struct PayloadMember {
    nlohmann::json const* value { nullptr }; // null when the key is absent or the payload is no object
    std::optional<std::string> refusal;      // set when no value can be read: a raw byte payload, or a
                                             // value nested deeper than json_depth_limit
};
[[nodiscard]] PayloadMember find_payload_member(Invocation const&, std::string_view key);

// "command {command} missing required key {key}"
[[nodiscard]] std::string missing_key_reason(std::string_view command, std::string_view key);

namespace arg {

// Each argument slot names its key and kind and reads its value; `optional` ones take their
// empty value when the key is absent.
template<ArgumentKind Kind, typename T, Read<T> (*Reader)(nlohmann::json const&), bool Optional = false>
struct ArgumentSlot {
    using Value = T;
    static constexpr ArgumentKind kind = Kind;
    static constexpr bool optional = Optional;
    std::string_view key;
    Read<T> read(nlohmann::json const& value) const { return Reader(value); }
};

[[nodiscard]] Read<nlohmann::json> read_any(nlohmann::json const&);

using Text = ArgumentSlot<ArgumentKind::Text, std::string, read_text>;
using OptionalText = ArgumentSlot<ArgumentKind::OptionalText, std::optional<std::string>, read_optional_text, true>;
using Number = ArgumentSlot<ArgumentKind::Number, double, read_f64>;
using Integer = ArgumentSlot<ArgumentKind::Integer, std::int32_t, read_i32>;
using AnyValue = ArgumentSlot<ArgumentKind::AnyValue, nlohmann::json, read_any>;
template<typename T, Read<T> (*Reader)(nlohmann::json const&)>
using Record = ArgumentSlot<ArgumentKind::Record, T, Reader>;

} // namespace arg

// Reads one argument. On failure the call is answered with the invalid-args text and
// nothing is returned.
template<typename ArgumentSlot>
std::optional<typename ArgumentSlot::Value> read_argument(Invocation const& call, Responder const& respond, ArgumentSlot const& slot)
{
    auto fail = [&](std::string_view reason) {
        respond(false, invalid_args_text(slot.key, call.name, reason));
        return std::optional<typename ArgumentSlot::Value>();
    };
    PayloadMember const member = find_payload_member(call, slot.key);
    if (member.refusal)
        return fail(*member.refusal);
    if (!member.value) {
        if constexpr (ArgumentSlot::optional)
            return typename ArgumentSlot::Value {};
        else
            return fail(missing_key_reason(call.name, slot.key));
    }
    auto read = slot.read(*member.value);
    if (!read.is_ok())
        return fail(read.reason());
    return std::move(read.value());
}

} // namespace vimlo
