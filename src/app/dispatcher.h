#pragma once

#include "app/app_handle.h"
#include "lib/records.h"
#include "lib/result.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace vimlo {

// A call's payload: normally a JSON value (an object of camelCase argument keys), or raw
// bytes, from which no argument can be read.
using InvokePayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

struct Invocation {
    std::string name;
    InvokePayload payload;
    WindowOps* window { nullptr }; // the window whose page called
    AppHandle* app { nullptr };
};

// Answers a call exactly once: success with the result (null when there is none) or failure
// with a JSON value (always a string in this program). Records keep their members in the
// order they are written (MediaInfo: path, durationMs, width, height, sizeBytes), so the
// value is an ordered_json; a plain nlohmann::json converts to it implicitly.
using Responder = std::function<void(bool success, nlohmann::ordered_json value)>;

// Runs one call to completion on the calling thread. Returns false, without answering,
// only for a name that is not one of the 32 commands; the shell then answers
// "Command {name} not found" itself.
bool invoke_handler(Invocation const&, Responder const&);

// The one gate of the command boundary: runs a command body and answers the call exactly
// once. An exception that escapes the body becomes a failure answer (the I/O error for a
// system error, else "처리 중 오류가 발생했습니다: {what}"), unless the body had answered
// already; nothing escapes to the caller, so the process and a running recording go on.
void run_guarded(Invocation const&, Responder const&, std::function<void(Invocation const&, Responder const&)> const& body) noexcept;

// Answers a call with the MediaInfo, or with the error's text.
void resolve_media_info(Result<MediaInfo> const& outcome, Responder const&);

// The shell's answer to a name the dispatcher does not know.
std::string command_not_found_text(std::string const& name);

} // namespace vimlo
