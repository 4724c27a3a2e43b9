#include "library/library_commands.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/run.h"
#include "lib/utf8.h"
#include "library/recording_path.h"

#include <mutex>

namespace vimlo {

namespace {

// Thumbnails are made one at a time, so that one made by another caller is reused.
std::mutex& thumbnail_lock()
{
    static std::mutex lock;
    return lock;
}

bool has_content(std::filesystem::path const& path)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    return !error && size > 0;
}

} // namespace

Result<nlohmann::json> recording_thumb(std::string const& path)
{
    if (auto refused = refuse_unless_recording(path))
        return *refused;
    std::error_code error;
    (void)std::filesystem::status(path, error);
    if (error)
        return nlohmann::json(nullptr);
    std::filesystem::path const thumb = path + ".thumb.jpg";
    if (has_content(thumb))
        return nlohmann::json(path_text(thumb));

    std::lock_guard lock(thumbnail_lock());
    if (has_content(thumb))
        return nlohmann::json(path_text(thumb));
    auto command = ffmpeg_command();
    if (command.is_error())
        return nlohmann::json(nullptr);
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-i", path, "-frames:v", "1", "-vf",
        "scale=480:-2:flags=bilinear", "-q:v", "4", thumb.string() });
    if (run_ffmpeg(command.release_value()).is_error())
        return nlohmann::json(nullptr);
    return nlohmann::json(path_text(thumb));
}

} // namespace vimlo
