/*
 * Puts the options that switch off name patterns directly before the path, since ffmpeg applies
 * options to the file that follows them.
 */
#include "ffmpeg/image_file_args.h"

namespace vimlo {

std::vector<std::string> literal_image_input(std::filesystem::path const& image)
{
    return { "-f", "image2", "-pattern_type", "none", "-i", image.string() };
}

std::vector<std::string> literal_image_output(std::filesystem::path const& image) { return { "-update", "1", image.string() }; }

} // namespace vimlo
