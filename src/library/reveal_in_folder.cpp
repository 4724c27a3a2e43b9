/*
 * Looks at what the path names, refuses the kinds that must not be shown, and otherwise hands the
 * path to the file manager.
 */
#include "library/library_commands.h"

#include "library/recording_path.h"
#include "platform/desktop.h"
#include "platform/regular_file.h"

#include <fmt/format.h>

namespace vimlo {

Result<void> reveal_in_folder(std::string const& path)
{
    auto const entry = platform::entry_at(path);
    if (entry.is_ok()) {
        auto const kind = entry.value().kind;
        bool const refused = kind == platform::EntryKind::Link || kind == platform::EntryKind::Other
            || (kind == platform::EntryKind::Folder && has_recording_name(path));
        if (refused)
            return AppError::message(fmt::format("일반 파일이 아닙니다: {}", path));
    }
    // Success means only that the request was made.
    show_in_file_manager(path);
    return {};
}

} // namespace vimlo
