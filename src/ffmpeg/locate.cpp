#include "ffmpeg/locate.h"

#include <variant>

namespace vimlo {

std::optional<std::filesystem::path> locate_ffmpeg(std::optional<std::filesystem::path> const& executable_folder)
{
    if (executable_folder) {
        auto candidate = *executable_folder / "ffmpeg";
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    platform::Command probe("ffmpeg");
    probe.arg("-version");
    auto spawned = probe.spawn();
    auto* child = std::get_if<platform::ChildProcess>(&spawned);
    if (!child)
        return std::nullopt;
    auto status = child->wait();
    if (status.is_ok() && status.value().success())
        return std::filesystem::path("ffmpeg");
    return std::nullopt;
}

std::optional<std::filesystem::path> const& ffmpeg_path()
{
    static std::optional<std::filesystem::path> const path = [] {
        auto executable = platform::current_executable_path();
        std::optional<std::filesystem::path> folder;
        if (executable && executable->has_parent_path())
            folder = executable->parent_path();
        return locate_ffmpeg(folder);
    }();
    return path;
}

Result<platform::Command> ffmpeg_command()
{
    auto const& path = ffmpeg_path();
    if (!path)
        return AppError::ffmpeg_not_found();
    return platform::Command(*path);
}

} // namespace vimlo
