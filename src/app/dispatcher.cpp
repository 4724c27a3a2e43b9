/*
 * Runs a named command and sees that exceptions become answers. invoke_handler finds the row and
 * gives its body to run_guarded, which wraps the responder so that only the first answer gets
 * through. What the body throws is turned into an AppError and sent as a failure.
 */
#include "app/dispatcher.h"

#include "app/command_table.h"
#include "lib/app_error.h"
#include "lib/utf8.h"

#include <exception>
#include <fmt/format.h>
#include <system_error>

namespace vimlo {

namespace {

AppError error_of_exception(std::exception const& failure)
{
    if (auto const* system = dynamic_cast<std::system_error const*>(&failure)) {
        auto const& category = system->code().category();
        // Only these two categories carry plain system error numbers; a code from another category
        // would be misread as one, so it falls through to the message.
        if (category == std::generic_category() || category == std::system_category())
            return AppError::io(system->code().value());
    }
    return AppError::message(fmt::format("처리 중 오류가 발생했습니다: {}", utf8_lossy(failure.what())));
}

} // namespace

void run_guarded(Invocation const& call, Responder const& respond, std::function<void(Invocation const&, Responder const&)> const& body) noexcept
{
    bool answered = false;
    // Refers to locals of this function, so a body must not keep its responder after it returns.
    auto answer_once = [&](bool success, nlohmann::ordered_json value) {
        if (answered)
            return;
        // Set before the responder is called, so one that throws is not called a second time from
        // the handlers below.
        answered = true;
        respond(success, std::move(value));
    };
    try {
        body(call, answer_once);
    } catch (std::exception const& failure) {
        try {
            answer_once(false, serialize_app_error(error_of_exception(failure)));
        } catch (...) {
            // Not even the answer could be made (no memory, or the responder failed).
        }
    } catch (...) {
        try {
            answer_once(false, serialize_app_error(AppError::message("처리 중 오류가 발생했습니다: 알 수 없는 오류")));
        } catch (...) {
        }
    }
}

bool invoke_handler(Invocation const& call, Responder const& respond)
{
    auto const* entry = find_command(call.name);
    if (!entry)
        return false;
    run_guarded(call, respond, entry->run);
    return true;
}

void resolve_media_info(Result<MediaInfo> const& outcome, Responder const& respond)
{
    if (outcome.is_ok())
        respond(true, serialize_media_info(outcome.value()));
    else
        respond(false, serialize_app_error(outcome.error()));
}

std::string command_not_found_text(std::string const& name)
{
    return fmt::format("Command {} not found", name);
}

} // namespace vimlo
