#include "export/export_paths.h"

#include "lib/utf8.h"

namespace vimlo {

namespace {

// At most this much of the output's name goes into its own files' names, so that they stay
// within the file system's limit on a name's length.
constexpr std::size_t longest_stem_bytes = 120;

std::string short_stem(std::filesystem::path const& output)
{
    std::string stem = output.stem().string();
    if (stem.size() <= longest_stem_bytes)
        return stem;
    std::size_t cut = longest_stem_bytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80)
        --cut; // not inside a character
    return stem.substr(0, cut);
}

} // namespace

Result<platform::TemporaryFile> own_file_beside(std::filesystem::path const& output, std::string_view role)
{
    return platform::TemporaryFile::create(output.parent_path(), "." + short_stem(output) + ".", "." + std::string(role));
}

Result<platform::TemporaryFile> partial_output(std::filesystem::path const& output)
{
    return own_file_beside(output, "partial" + output.extension().string());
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
