#pragma once

// The 32 commands of the page, in one list: each with its name, its payload arguments in the
// order they are read, and what it runs.

#include "app/command_arguments.h"
#include "app/dispatcher.h"
#include "lib/records.h"

#include <functional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vimlo {

struct CommandEntry {
    std::string_view name;
    std::vector<ArgumentInfo> arguments; // payload arguments only, in reading order
    std::function<void(Invocation const&, Responder const&)> run;
};

[[nodiscard]] std::vector<CommandEntry> const& command_table();
[[nodiscard]] CommandEntry const* find_command(std::string_view name);

namespace detail {

inline nlohmann::ordered_json to_wire(MediaInfo const& info) { return serialize_media_info(info); }
inline nlohmann::ordered_json to_wire(std::optional<std::string> const& text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}
template<typename T>
nlohmann::ordered_json to_wire(T const& value)
{
    return nlohmann::ordered_json(value);
}

template<typename T>
struct IsResult : std::false_type { };
template<typename T>
struct IsResult<Result<T>> : std::true_type { };

// Answers the call with a command's outcome: its result as JSON (null for none), or the
// error's text.
template<typename Outcome>
void answer(Responder const& respond, Outcome&& outcome)
{
    using Plain = std::remove_cvref_t<Outcome>;
    if constexpr (std::is_same_v<Plain, Result<void>>) {
        if (outcome.is_ok())
            respond(true, nullptr);
        else
            respond(false, serialize_app_error(outcome.error()));
    } else if constexpr (IsResult<Plain>::value) {
        if (outcome.is_ok())
            respond(true, to_wire(outcome.value()));
        else
            respond(false, serialize_app_error(outcome.error()));
    } else {
        respond(true, to_wire(outcome));
    }
}

template<typename Body, typename... Slots, std::size_t... I>
void read_then_run(Invocation const& call, Responder const& respond, Body const& body,
    std::tuple<Slots...> const& slots, std::index_sequence<I...>)
{
    std::tuple<std::optional<typename Slots::Value>...> values;
    // Left to right, stopping at the first argument that cannot be read (it has answered).
    bool const all_read = ((std::get<I>(values) = read_argument(call, respond, std::get<I>(slots))).has_value() && ...);
    if (!all_read)
        return;
    if constexpr (std::is_void_v<decltype(body(call, std::move(*std::get<I>(values))...))>) {
        body(call, std::move(*std::get<I>(values))...);
        respond(true, nullptr);
    } else {
        answer(respond, body(call, std::move(*std::get<I>(values))...));
    }
}

} // namespace detail

template<typename... Slots>
std::tuple<Slots...> args(Slots... slots)
{
    return { slots... };
}
inline std::tuple<> const no_args {};

// One table row. The body gets the call (for its window, app and recorder) and the argument
// values in the order of `slots`.
template<typename... Slots, typename Body>
CommandEntry command(std::string_view name, std::tuple<Slots...> slots, Body body)
{
    std::vector<ArgumentInfo> arguments;
    std::apply([&](auto const&... slot) { (arguments.push_back({ slot.key, slot.kind }), ...); }, slots);
    return { name, std::move(arguments), [slots, body](Invocation const& call, Responder const& respond) {
                detail::read_then_run(call, respond, body, slots, std::index_sequence_for<Slots...> {});
            } };
}

} // namespace vimlo
