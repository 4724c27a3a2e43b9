#include "library/library_commands.h"

#include "lib/json_depth.h"
#include "lib/utf8.h"
#include "library/recording_path.h"
#include "library/side_files.h"
#include "platform/regular_file.h"

namespace vimlo {

nlohmann::json read_cursor_side_file(std::string const& recording)
{
    auto text = platform::read_regular_file(side_file_of(recording, cursor_side_file_suffix), cursor_side_file_bytes_max);
    if (text.is_error() || !is_valid_utf8(text.value()))
        return nullptr;
    return parse_json_document(text.value()).value_or(nullptr);
}

Result<nlohmann::json> cursor_data(std::string const& path)
{
    if (auto refused = refuse_unless_recording(path))
        return *refused;
    return read_cursor_side_file(path);
}

} // namespace vimlo
