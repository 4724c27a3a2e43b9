/*
 * Looks a command up by name and runs it with the caller's responder; for an unknown name it
 * returns false without touching the responder.
 */
#include "lib/dispatcher.h"

#include "lib/command_table.h"

#include <fmt/format.h>

namespace vimlo {

bool invoke_handler(Invocation const& call, Responder const& respond)
{
    auto const* entry = find_command(call.name);
    if (!entry)
        return false;
    entry->run(call, respond);
    return true;
}

std::string command_not_found_text(std::string const& name)
{
    return fmt::format("Command {} not found", name);
}

} // namespace vimlo
