/*
 * Looks up the home and temporary folders in the environment at every call, keeping nothing
 * between calls.
 */
#include "platform/user_folders.h"

#include "lib/utf8.h"

#include <cstdlib>
#include <string>

namespace vimlo::platform {

namespace {

std::optional<std::string> usable_variable(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::optional<std::filesystem::path> environment_home()
{
    // A value that is not valid UTF-8 counts as unset, so a broken USERPROFILE still lets HOME
    // answer.
    if (auto home = usable_variable("USERPROFILE"))
        return *home;
    if (auto home = usable_variable("HOME"))
        return *home;
    return std::nullopt;
}

std::filesystem::path temp_dir()
{
    char const* folder = std::getenv("TMPDIR");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

} // namespace vimlo::platform
