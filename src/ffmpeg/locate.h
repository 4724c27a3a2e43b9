#pragma once

// Where the ffmpeg and ffprobe programs are, each found once per process, and the commands
// that run them.

#include "lib/result.h"
#include "platform/process.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vimlo {

// The program `name` beside the executable when it exists (a packager puts it there), else the
// bare name when "<name> -version" started through the search path exits with 0, else none.
std::optional<std::filesystem::path> locate_program(std::optional<std::filesystem::path> const& executable_folder,
    std::string const& name);
std::optional<std::filesystem::path> locate_ffmpeg(std::optional<std::filesystem::path> const& executable_folder);

// locate_program for this executable's folder, computed on first use (concurrent first
// callers wait for the one computation) and never again.
std::optional<std::filesystem::path> const& ffmpeg_path();
std::optional<std::filesystem::path> const& ffprobe_path();

// A command for ffmpeg with no arguments yet and every stream connected to nothing;
// FfmpegNotFound when the program was not found.
[[nodiscard]] Result<platform::Command> ffmpeg_command();
// The same for ffprobe, which ships with ffmpeg; FfmpegNotFound when it was not found.
[[nodiscard]] Result<platform::Command> ffprobe_command();

} // namespace vimlo
