#pragma once

// ffmpeg reads an image file's name as a pattern: "%d" (or "%03d") as a frame number, "%%" as
// one "%", and, when it guesses the format from the name, "*", "?" and "{" as a glob. A folder
// named that way would send the image somewhere else, or nowhere. These arguments make ffmpeg
// take the name of one image file exactly as it is.

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo {

// "-f", "image2", "-pattern_type", "none", "-i", the path: one input image, read as named.
[[nodiscard]] std::vector<std::string> literal_image_input(std::filesystem::path const&);

// "-update", "1", the path: one output image, written as named (the last place of the list).
[[nodiscard]] std::vector<std::string> literal_image_output(std::filesystem::path const&);

} // namespace vimlo
