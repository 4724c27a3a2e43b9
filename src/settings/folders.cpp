/*
 * Derives every folder from the home folder at the time of the call and keeps no state. Only the
 * output folder also asks the settings store, whose file lies at config_path(), so that path must
 * not depend on a stored setting.
 */
#include "settings/folders.h"

#include "lib/white_space.h"
#include "platform/user_folders.h"
#include "settings/config_store.h"

#include <string>

namespace vimlo {

std::filesystem::path home_dir()
{
    return platform::environment_home().value_or(".");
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
