#include "settings/settings_commands.h"

#include "lib/utf8.h"
#include "lib/white_space.h"
#include "settings/config_store.h"
#include "settings/folders.h"

namespace vimlo {

std::string output_directory()
{
    return path_text(resolve_output_dir());
}

Result<void> set_output_dir(AppHandle& app, std::string const& path)
{
    if (is_blank(path))
        return {};
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return AppError::io(error.value());
    (void)app.allow_directory(path, true); // a folder the scope refuses still becomes the output folder
    // The folder is in use from now on whether or not the file keeps it; the page shows the
    // chosen folder only after this answers success.
    (void)config_set("output_dir", path);
    return {};
}

Result<void> save_settings(nlohmann::json settings)
{
    return config_set("settings", std::move(settings));
}

nlohmann::json load_settings()
{
    return config_get("settings").value_or(nullptr);
}

} // namespace vimlo
