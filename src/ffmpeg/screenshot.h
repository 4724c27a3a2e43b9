#pragma once

// A one-frame grab of the screen through ffmpeg into an image file.

#include "enumerate/screen_rect.h"
#include "lib/result.h"
#include "platform/screen_input.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// Grabs the rectangle (the whole screen without one) into the file; the image format
// follows the file's extension.
[[nodiscard]] Result<void> ffmpeg_screenshot(std::optional<ScreenRect> const&, std::filesystem::path const& output);

// The arguments of that grab through the platform's screen grabber (GDI for the Windows
// build's, whose Desktop Duplication takes no single frames).
std::vector<std::string> screenshot_args(platform::ScreenInput const&, std::optional<ScreenRect> const&,
    std::filesystem::path const& output);
// The arguments of that grab through x11grab on this display.
std::vector<std::string> x11grab_screenshot_args(std::string const& display_name, std::optional<ScreenRect> const&,
    std::filesystem::path const& output);
// The arguments of the same grab through GDI (the program's Windows build).
std::vector<std::string> gdigrab_screenshot_args(std::optional<ScreenRect> const&, std::filesystem::path const& output);

} // namespace vimlo
