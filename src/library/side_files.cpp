/*
 * Forms side file paths by appending: a.mp4 gives a.mp4.cursor.json.
 */
#include "library/side_files.h"

#include <string>

namespace vimlo {

std::filesystem::path side_file_of(std::filesystem::path const& recording, std::string_view suffix)
{
    auto side = recording;
    // Unlike /=, this adds no separator.
    side += std::string(suffix);
    return side;
}

} // namespace vimlo
