#include "recorder/placed_take.h"

#include "ffmpeg/place_recording.h"
#include "ffmpeg/probes.h"
#include "platform/file_io.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/session_folder.h"

#include <fmt/format.h>

#include <system_error>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

AppError side_file_failure(std::string_view what, AppError const& error)
{
    return AppError::message(
        fmt::format("녹화는 저장했지만 {}을 저장하지 못했습니다: {} (다음에 Vimlo를 열 때 다시 시도합니다)", what, error.text()));
}

// What a side file still to be made needs of the work folder.
bool needed_for_side_files(std::string_view name, fs::path const& work_folder)
{
    auto const made_webcam = side_file_of(recording_made_in(work_folder), webcam_side_file_suffix).filename().native();
    return name.starts_with("cam-") || name == made_webcam || name == cursor_journal_name || name == placed_marker_name
        || name == "session.lock";
}

// The recording's own media (its segments, its sound, the joins) go once it is placed: a
// folder left for its side files holds nothing a later start could make it from again.
void drop_made_media(fs::path const& work_folder)
{
    std::error_code error;
    fs::directory_iterator entries(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        std::error_code kind;
        if (entries->is_regular_file(kind) && !entries->is_symlink(kind)
            && !needed_for_side_files(entries->path().filename().native(), work_folder)) {
            std::error_code ignored;
            fs::remove(entries->path(), ignored);
        }
    }
}

// Whole side files in place: the folder goes. Otherwise it stays with what they need and
// the recording it serves named in it.
Result<void> settle(fs::path const& work_folder, fs::path const& recording, Result<void> webcam, Result<void> cursor)
{
    if (webcam.is_ok() && cursor.is_ok()) {
        std::error_code ignored;
        fs::remove_all(work_folder, ignored);
        return {};
    }
    drop_made_media(work_folder);
    // Asked again with room made: on a full disk the first try may have had none.
    if (!placed_recording_of(work_folder))
        (void)remember_placed_recording(work_folder, recording);
    if (webcam.is_error())
        return side_file_failure("웹캠 영상", webcam.error());
    return side_file_failure("커서 기록", cursor.error());
}

Result<void> write_track(fs::path const& recording, CursorTrack const& track)
{
    return write_cursor_data(recording, track.width, track.height, track.nocursor, track.samples.points,
        track.samples.clicks, track.samples.keys);
}

Result<void> place_left_webcam(fs::path const& work_folder, fs::path const& recording)
{
    if (entry_exists(side_file_of(recording, webcam_side_file_suffix)))
        return {};
    auto const made = recording_made_in(work_folder);
    auto const made_side = side_file_of(made, webcam_side_file_suffix);
    if (!entry_exists(made_side)) {
        VIMLO_TRY(make_webcam_side_file(segment_files_in(work_folder, "cam-"), made));
        if (!entry_exists(made_side))
            return {}; // no usable webcam segment
    }
    return place_side_file(made_side, recording, webcam_side_file_suffix);
}

Result<void> write_left_cursor_track(fs::path const& work_folder, fs::path const& recording)
{
    if (entry_exists(cursor_side_path(recording)))
        return {};
    auto const track = cursor_track_of(work_folder, recording);
    return track ? write_track(recording, *track) : Result<void> {};
}

// Where the placed recording's side files stand.
struct SideFiles {
    // The assembly's word on the webcam side file; a failure left it (or its segments) behind.
    Result<void> webcam;
    std::optional<CursorTrack> cursor; // none: the take had no sampler
};

// After the recording has been placed: the cursor side file is written beside it, and when
// every side file is in place the work folder goes; otherwise settle() keeps what they need.
Result<void> finish_placed_take(fs::path const& work_folder, fs::path const& recording, SideFiles sides)
{
    Result<void> cursor;
    if (sides.cursor)
        cursor = write_track(recording, *sides.cursor);
    return settle(work_folder, recording, std::move(sides.webcam), std::move(cursor));
}

} // namespace

Result<void> remember_placed_recording(fs::path const& work_folder, fs::path const& recording)
{
    return platform::replace_file_atomically(work_folder / placed_marker_name, recording.native());
}

std::optional<fs::path> placed_recording_of(fs::path const& work_folder)
{
    auto text = platform::read_whole_file(work_folder / placed_marker_name);
    if (text.is_error())
        return std::nullopt;
    fs::path recording = text.release_value();
    if (!recording.is_absolute())
        return std::nullopt;
    return recording;
}

std::optional<CursorTrack> cursor_track_of(fs::path const& work_folder, fs::path const& recording)
{
    auto journal = read_cursor_journal(work_folder);
    if (!journal)
        return std::nullopt;
    auto const size = probe_video_size(recording);
    return CursorTrack { static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height),
        journal->header.nocursor, std::move(journal->samples) };
}

Result<PlacedTake> place_take(TakePieces const& pieces, fs::path const& work_folder, fs::path const& wanted,
    std::function<std::optional<CursorTrack>(fs::path const& recording)> const& cursor)
{
    auto made = VIMLO_TRY(assemble_recording(pieces.screen_segments, pieces.webcam_segments, pieces.sounds, work_folder,
        wanted, [&work_folder](fs::path const& placed) { (void)remember_placed_recording(work_folder, placed); }));
    auto webcam = std::move(made.webcam);
    auto side_files = finish_placed_take(work_folder, made.path, SideFiles { std::move(webcam), cursor(made.path) });
    return PlacedTake { std::move(made), std::move(side_files) };
}

Result<void> finish_left_side_files(fs::path const& work_folder, fs::path const& recording)
{
    std::error_code error;
    if (fs::symlink_status(recording, error).type() == fs::file_type::not_found) {
        // Deleted or moved away from a folder that is there: its side files would serve nothing.
        if (fs::is_directory(recording.parent_path(), error)) {
            std::error_code ignored;
            fs::remove_all(work_folder, ignored);
            return {};
        }
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory)); // a disk not mounted now
    }
    if (error)
        return AppError::io(error.value());
    auto webcam = place_left_webcam(work_folder, recording);
    auto cursor = write_left_cursor_track(work_folder, recording);
    return settle(work_folder, recording, std::move(webcam), std::move(cursor));
}

} // namespace vimlo
