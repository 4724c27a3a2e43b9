#include "ffmpeg/locate.h"

#include <variant>

namespace vimlo {

std::optional<std::filesystem::path> locate_program(std::optional<std::filesystem::path> const& executable_folder,
    std::string const& name)
{
    if (executable_folder) {
        auto candidate = *executable_folder / name;
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    platform::Command probe(name);
    probe.arg("-version");
    auto spawned = probe.spawn();
    auto* child = std::get_if<platform::ChildProcess>(&spawned);
    if (!child)
        return std::nullopt;
    auto status = child->wait();
    if (status.is_ok() && status.value().success())
        return std::filesystem::path(name);
    return std::nullopt;
}

std::optional<std::filesystem::path> locate_ffmpeg(std::optional<std::filesystem::path> const& executable_folder)
{
    return locate_program(executable_folder, "ffmpeg");
}

namespace {

std::optional<std::filesystem::path> locate_beside_this_executable(std::string const& name)
{
    auto executable = platform::current_executable_path();
    std::optional<std::filesystem::path> folder;
    if (executable && executable->has_parent_path())
        folder = executable->parent_path();
    return locate_program(folder, name);
}

Result<platform::Command> command_for(std::optional<std::filesystem::path> const& path)
{
    if (!path)
        return AppError::ffmpeg_not_found();
    return platform::Command(*path);
}

} // namespace

std::optional<std::filesystem::path> const& ffmpeg_path()
{
    static std::optional<std::filesystem::path> const path = locate_beside_this_executable("ffmpeg");
    return path;
}

std::optional<std::filesystem::path> const& ffprobe_path()
{
    static std::optional<std::filesystem::path> const path = locate_beside_this_executable("ffprobe");
    return path;
}

Result<platform::Command> ffmpeg_command()
{
    return command_for(ffmpeg_path());
}

Result<platform::Command> ffprobe_command()
{
    return command_for(ffprobe_path());
}

} // namespace vimlo
