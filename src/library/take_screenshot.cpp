/*
 * Saves a monitor's image under an unused stamped name in the pictures folder and answers its
 * path.
 */
#include "library/library_commands.h"

#include "enumerate/monitors.h"
#include "ffmpeg/screenshot.h"
#include "lib/stamped_path.h"
#include "lib/utf8.h"
#include "settings/folders.h"

namespace vimlo {

Result<std::string> take_screenshot(std::optional<std::string> const& monitor_id)
{
    auto const folder = pictures_dir();
    std::error_code error;
    // A folder that already exists is no error.
    std::filesystem::create_directories(folder, error);
    if (error)
        return AppError::io(error.value());
    auto const file = unused_stamped_path(folder, "vimlo-shot-", local_time_stamp(), ".png");
    VIMLO_TRY(ffmpeg_screenshot(find_monitor(monitor_id), file));
    // The answer may differ from the file's real name where that is not UTF-8.
    return path_text(file);
}

} // namespace vimlo
