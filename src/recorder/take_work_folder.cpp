/*
 * Opens a take's work folder, then names, flushes, thins out or removes what is in it.
 * open_work_folder yields a pair of held folders, and the other functions go through those handles
 * instead of looking the path up again. The placing record links the two removing functions:
 * thinning always keeps it, and full removal deletes it after everything else.
 */
#include "recorder/take_work_folder.h"

#include "ffmpeg/assemble.h"
#include "library/side_files.h"
#include "platform/file_io.h"
#include "recorder/cursor_journal.h"
#include "recorder/placing_record.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

Result<std::optional<WorkFolder>> open_work_folder(fs::path const& path)
{
    auto const name = path.filename().string();
    // A path that is empty or ends in a slash ("takes/one/") has no last component, so there would
    // be no name to open in the parent.
    if (name.empty())
        return AppError::io(std::errc::invalid_argument);
    // A bare name such as "one" has an empty parent path; "." stands for the current directory
    // then.
    auto parent = VIMLO_TRY(platform::OwnFolder::hold(path.parent_path().empty() ? fs::path(".") : path.parent_path()));
    auto folder = VIMLO_TRY(parent.open_folder(name));
    if (!folder)
        return std::optional<WorkFolder> {};
    return std::optional<WorkFolder>(WorkFolder { std::move(parent), std::move(*folder), name });
}

std::string made_file_name(std::string_view suffix)
{
    // Only the last component is used, so an empty folder serves as well as the real one.
    auto const recording = recording_made_in({}).filename().string();
    if (suffix.empty())
        return recording;
    if (suffix == cursor_side_file_suffix)
        return "cursor.json";
    return recording + std::string(suffix);
}

Result<void> flush_take_sources(platform::OwnFolder const& work_folder)
{
    std::optional<AppError> first_failure;
    auto const names = VIMLO_TRY(work_folder.names());
    for (auto const& name : names) {
        // Only its regular files: a link is not followed, and a folder holds nothing of the take.
        auto const identity = work_folder.identity_of(name);
        // A lookup that failed is not skipped: its error becomes this file's result below, so the
        // file cannot pass as flushed.
        if (identity.is_ok() && !identity.value())
            continue;
        auto flushed = identity.is_ok() ? platform::flush_file_to_disk(work_folder.held_path(name))
                                        : Result<void>(identity.error());
        if (flushed.is_error() && !first_failure)
            first_failure = flushed.release_error();
    }
    if (auto flushed = work_folder.flush(); flushed.is_error() && !first_failure)
        first_failure = flushed.release_error();
    if (first_failure)
        return *first_failure;
    return {};
}

namespace {

// What a side file still to be made needs of the work folder.
bool needed_for(std::string_view name, std::vector<std::string> const& left)
{
    // These stay whatever `left` holds, even when it is empty.
    if (name == placing_record_name || name == older_placed_marker_name || name == "session.lock")
        return true;
    return std::ranges::any_of(left, [&](std::string const& suffix) {
        if (name == made_file_name(suffix))
            return true;
        // The webcam side file is made from its segments, which start_webcam_segment names
        // cam-000.mp4 and so on.
        if (suffix == webcam_side_file_suffix)
            return name.starts_with("cam-");
        return suffix == cursor_side_file_suffix && name == cursor_journal_name;
    });
}

} // namespace

// Best effort: when the names cannot be listed nothing goes, and a name whose identity is absent
// or cannot be read stays too.
void keep_only_what_is_left(platform::OwnFolder const& work_folder, std::vector<std::string> const& left)
{
    auto const names = work_folder.names();
    if (names.is_error())
        return;
    for (auto const& name : names.value()) {
        auto const identity = work_folder.identity_of(name);
        if (identity.is_ok() && identity.value() && !needed_for(name, left))
            (void)work_folder.remove(name); // what stays is removed with the folder later
    }
}

bool remove_work_folder(WorkFolder const& work)
{
    auto const& folder = work.folder;
    auto const names = folder.names();
    // Taken before anything is removed, so that the last step can tell the emptied folder from
    // another one put under its name.
    auto const identity = folder.identity();
    if (names.is_error() || identity.is_error())
        return false;
    bool whole = true;
    for (auto const& name : names.value()) {
        if (name == placing_record_name)
            continue;
        auto removed = folder.remove(name);
        if (removed.is_error() && removed.error() == AppError::io(std::errc::is_a_directory))
            removed = folder.remove_folder(name);
        // One failure settles the answer, yet the loop goes on and removes whatever else it can.
        whole = whole && removed.is_ok();
    }
    // The order of the two tests matters: the record is touched only when every other name is
    // gone.
    if (!whole || folder.remove(placing_record_name).is_error())
        return false;
    auto const removed = work.parent.remove_empty_folder(work.name, identity.value());
    // Success alone is not enough, since the call can succeed and still answer that the folder was
    // not removed.
    return removed.is_ok() && removed.value();
}

} // namespace vimlo
