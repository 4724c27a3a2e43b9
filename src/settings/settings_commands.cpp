#include "settings/settings_commands.h"

#include "lib/utf8.h"
#include "lib/white_space.h"
#include "settings/config_store.h"
#include "settings/folders.h"

#include <fmt/format.h>

namespace vimlo {

std::string output_directory()
{
    return path_text(resolve_output_dir());
}

Result<void> set_output_dir(AppHandle& app, std::string const& path)
{
    if (is_blank(path))
        return {};
    // A relative folder would be taken from whatever folder the program runs in, and the
    // library's paths would then be refused by the commands that act on them.
    if (!std::filesystem::path(path).is_absolute())
        return AppError::message(fmt::format("저장 폴더는 절대 경로여야 합니다: {}", path));
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error)
        return AppError::io(error.value());
    VIMLO_TRY(config_set("output_dir", path));
    (void)app.allow_directory(path, true); // a folder the scope refuses still becomes the output folder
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
