#include "settings/settings_commands.h"

#include "lib/utf8.h"
#include "lib/white_space.h"
#include "settings/config_store.h"
#include "settings/folders.h"

#include <fmt/format.h>

#include <vector>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

// The folders of `path` that do not exist yet, the path itself first, as creating it would make
// them.
std::vector<fs::path> missing_folders(fs::path path)
{
    std::vector<fs::path> missing;
    while (path.has_relative_path()) {
        std::error_code error;
        if (fs::exists(fs::symlink_status(path, error)))
            break;
        if (path.has_filename())
            missing.push_back(path);
        path = path.parent_path();
    }
    return missing;
}

} // namespace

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
    if (!fs::path(path).is_absolute())
        return AppError::message(fmt::format("저장 폴더는 절대 경로여야 합니다: {}", path));
    auto const made = missing_folders(path);
    std::error_code error;
    fs::create_directories(path, error);
    if (error)
        return AppError::io(error.value());
    if (auto stored = config_set("output_dir", path); stored.is_error()) {
        // Not the output folder after all: the folders made for it go again (only while empty).
        for (auto const& folder : made)
            fs::remove(folder, error);
        return stored.release_error();
    }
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
