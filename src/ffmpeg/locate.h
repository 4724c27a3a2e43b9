#pragma once

// Where the ffmpeg program is, found once per process, and the commands that run it.

#include "lib/result.h"
#include "platform/process.h"

#include <filesystem>
#include <optional>

namespace vimlo {

// "ffmpeg" beside the executable when it exists (a packager puts it there), else the bare
// name "ffmpeg" when "ffmpeg -version" started through the search path exits with 0, else
// none.
std::optional<std::filesystem::path> locate_ffmpeg(std::optional<std::filesystem::path> const& executable_folder);

// locate_ffmpeg for this executable's folder, computed on first use (concurrent first
// callers wait for the one computation) and never again.
std::optional<std::filesystem::path> const& ffmpeg_path();

// A command for ffmpeg with no arguments yet and every stream connected to nothing;
// FfmpegNotFound when the program was not found.
[[nodiscard]] Result<platform::Command> ffmpeg_command();

} // namespace vimlo
