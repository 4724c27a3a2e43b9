/*
 * Looks for each program beside the executable first, then falls back to its bare name, and keeps
 * the answer in a function-local static. Only ffmpeg is test-run, so its absence becomes an error
 * before a command is built, while a missing ffprobe shows only when its command is started.
 */
#include "ffmpeg/locate.h"

#include <variant>

namespace vimlo {

namespace {

// The program `name` in the folder, when it exists there.
std::optional<std::filesystem::path> beside(std::optional<std::filesystem::path> const& folder, char const* name)
{
    if (!folder)
        return std::nullopt;
    auto candidate = *folder / name;
    std::error_code error;
    // The overload with an error code does not throw: a folder that cannot be examined counts as
    // one without the program.
    if (std::filesystem::exists(candidate, error))
        return candidate;
    return std::nullopt;
}

std::optional<std::filesystem::path> this_executables_folder()
{
    auto executable = platform::current_executable_path();
    if (executable && executable->has_parent_path())
        return executable->parent_path();
    return std::nullopt;
}

} // namespace

std::optional<std::filesystem::path> locate_ffmpeg(std::optional<std::filesystem::path> const& executable_folder)
{
    if (auto found = beside(executable_folder, "ffmpeg"))
        return found;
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
    // A failed search is kept too, so an ffmpeg installed while the program runs is not noticed
    // until the next start.
    static std::optional<std::filesystem::path> const path = locate_ffmpeg(this_executables_folder());
    return path;
}

Result<platform::Command> ffmpeg_command()
{
    auto const& path = ffmpeg_path();
    if (!path)
        return AppError::ffmpeg_not_found();
    return platform::Command(*path);
}

std::filesystem::path locate_ffprobe(std::optional<std::filesystem::path> const& executable_folder)
{
    return beside(executable_folder, "ffprobe").value_or("ffprobe");
}

std::filesystem::path const& ffprobe_path()
{
    static std::filesystem::path const path = locate_ffprobe(this_executables_folder());
    return path;
}

platform::Command ffprobe_command()
{
    return platform::Command(ffprobe_path());
}

} // namespace vimlo
