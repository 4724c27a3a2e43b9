#include "settings/folders.h"

#include "lib/utf8.h"
#include "lib/white_space.h"
#include "settings/config_store.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace vimlo {

namespace {

std::optional<std::string> usable_variable(char const* name)
{
    char const* value = std::getenv(name);
    if (!value || !is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::filesystem::path home_dir()
{
    // USERPROFILE first, as on the program's first platform, so that a home given to it
    // there is found the same way here.
    if (auto home = usable_variable("USERPROFILE"))
        return *home;
    if (auto home = usable_variable("HOME"))
        return *home;
    return ".";
}

std::filesystem::path config_path()
{
    return home_dir() / ".vimlo" / "config.json";
}

std::filesystem::path resolve_output_dir()
{
    auto const stored = config_get("output_dir");
    if (stored && stored->is_string()) {
        auto const& text = stored->get_ref<std::string const&>();
        if (!is_blank(text))
            return text;
    }
    return home_dir() / "Videos" / "Vimlo";
}

std::filesystem::path pictures_dir()
{
    return home_dir() / "Pictures" / "Vimlo";
}

} // namespace vimlo
