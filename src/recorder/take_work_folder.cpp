#include "recorder/take_work_folder.h"

#include "ffmpeg/assemble.h"
#include "library/side_files.h"
#include "platform/file_io.h"
#include "platform/own_folder.h"
#include "recorder/cursor_journal.h"
#include "recorder/placing_record.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

std::string made_file_name(std::string_view suffix)
{
    auto const recording = recording_made_in({}).filename().string();
    if (suffix.empty())
        return recording;
    if (suffix == cursor_side_file_suffix)
        return "cursor.json";
    return recording + std::string(suffix);
}

Result<void> flush_take_sources(fs::path const& work_folder)
{
    std::optional<AppError> first_failure;
    std::error_code error;
    fs::directory_iterator entries(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        std::error_code kind;
        if (!entries->is_regular_file(kind) || entries->is_symlink(kind))
            continue;
        if (auto flushed = platform::flush_file_to_disk(entries->path()); flushed.is_error() && !first_failure)
            first_failure = flushed.release_error();
    }
    if (error)
        return AppError::io(error.value());
    if (auto flushed = platform::flush_folder_to_disk(work_folder); flushed.is_error() && !first_failure)
        first_failure = flushed.release_error();
    if (first_failure)
        return *first_failure;
    return {};
}

namespace {

// What a side file still to be made needs of the work folder.
bool needed_for(std::string_view name, std::vector<std::string> const& left)
{
    if (name == placing_record_name || name == older_placed_marker_name || name == "session.lock")
        return true;
    return std::ranges::any_of(left, [&](std::string const& suffix) {
        if (name == made_file_name(suffix))
            return true;
        if (suffix == webcam_side_file_suffix)
            return name.starts_with("cam-");
        return suffix == cursor_side_file_suffix && name == cursor_journal_name;
    });
}

} // namespace

void keep_only_what_is_left(fs::path const& work_folder, std::vector<std::string> const& left)
{
    std::vector<fs::path> dropped;
    std::error_code error;
    fs::directory_iterator entries(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        std::error_code kind;
        if (entries->is_regular_file(kind) && !entries->is_symlink(kind) && !needed_for(entries->path().filename().native(), left))
            dropped.push_back(entries->path());
    }
    for (auto const& file : dropped) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

bool remove_work_folder(fs::path const& work_folder)
{
    auto opened = platform::OwnFolder::open(work_folder);
    if (opened.is_error())
        return false;
    if (!opened.value())
        return true;
    auto const& folder = *opened.value();
    auto const names = folder.names();
    if (names.is_error())
        return false;
    bool whole = true;
    for (auto const& name : names.value()) {
        if (name == placing_record_name)
            continue;
        auto removed = folder.remove(name);
        if (removed.is_error() && removed.error() == AppError::io(EISDIR))
            removed = folder.remove_folder(name);
        whole = whole && removed.is_ok();
    }
    if (!whole || folder.remove(placing_record_name).is_error())
        return false;
    std::error_code error;
    fs::remove(work_folder, error);
    return !error;
}

} // namespace vimlo
