#include "export/export_paths.h"

#include "lib/utf8.h"

namespace vimlo {

std::filesystem::path path_with_extension(std::filesystem::path const& path, std::string_view extension)
{
    auto result = path;
    result.replace_extension(std::string(extension));
    return result;
}

// The side file is named from the path as text, invalid characters replaced, as the page
// names it from the path it holds.
std::filesystem::path webcam_side_path(std::filesystem::path const& recording) { return path_text(recording) + ".webcam.mp4"; }

bool metadata_readable(std::filesystem::path const& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::status(path, error));
}

} // namespace vimlo
