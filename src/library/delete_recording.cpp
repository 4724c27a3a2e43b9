#include "library/library_commands.h"

#include "library/recording_path.h"
#include "library/side_files.h"
#include "platform/desktop.h"

#include <fmt/format.h>

namespace vimlo {

Result<void> delete_recording(std::string const& path)
{
    if (auto refused = refuse_unless_recording(path))
        return *refused;
    // Only a regular file is there by now: a recording deleted meanwhile leaves its side files.
    if (is_plain_file(path)) {
        if (auto trashed = move_to_trash(path); trashed.is_error())
            return AppError::message(fmt::format("삭제 실패: {}", trashed.error().text()));
    }
    for (auto const suffix : recording_side_file_suffixes) {
        auto const side_file = side_file_of(path, suffix);
        if (is_plain_file(side_file.string()))
            (void)move_to_trash(side_file); // a side file left behind is no reason to fail the delete
    }
    return {};
}

} // namespace vimlo
