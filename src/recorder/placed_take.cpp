#include "recorder/placed_take.h"

#include "ffmpeg/place_recording.h"
#include "ffmpeg/probes.h"
#include "platform/file_io.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/session_folder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <vector>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

AppError side_file_failure(std::string_view what, AppError const& error)
{
    return AppError::message(
        fmt::format("녹화는 저장했지만 {}을 저장하지 못했습니다: {} (다음에 Vimlo를 열 때 다시 시도합니다)", what, error.text()));
}

AppError not_on_disk(AppError const& error)
{
    return AppError::message(fmt::format(
        "녹화는 저장했지만 디스크에 다 기록되었는지 확인하지 못했습니다: {} (다음에 Vimlo를 열 때 다시 시도합니다)", error.text()));
}

// Whether the recording is certainly gone: nothing of that name in a folder that is there.
// A folder that cannot be reached now (a disk not mounted) may bring it back.
bool certainly_gone(fs::path const& recording)
{
    std::error_code error;
    if (fs::symlink_status(recording, error).type() != fs::file_type::not_found)
        return false;
    return fs::is_directory(recording.parent_path(), error);
}

// Whether the two files hold the same bytes; one that cannot be read holds none.
bool same_bytes(fs::path const& first, fs::path const& second)
{
    std::error_code error;
    auto const size = fs::file_size(first, error);
    if (error || fs::file_size(second, error) != size || error)
        return false;
    auto a = platform::open_stream_file(first, "rb");
    auto b = platform::open_stream_file(second, "rb");
    if (a.is_error() || b.is_error())
        return false;
    std::vector<char> from_a(1 << 16);
    std::vector<char> from_b(1 << 16);
    for (;;) {
        auto const read_a = std::fread(from_a.data(), 1, from_a.size(), a.value().get());
        auto const read_b = std::fread(from_b.data(), 1, from_b.size(), b.value().get());
        if (read_a != read_b || !std::equal(from_a.begin(), from_a.begin() + static_cast<std::ptrdiff_t>(read_a), from_b.begin()))
            return false;
        if (read_a < from_a.size())
            return std::ferror(a.value().get()) == 0 && std::ferror(b.value().get()) == 0;
    }
}

// The recording and its webcam side file reach the disk, with their names, before anything
// they were made from goes: until then a power cut can leave them empty, with the only other
// copy deleted. (The cursor side file was flushed as it was written.)
Result<void> flush_placed(fs::path const& recording)
{
    VIMLO_TRY(platform::flush_file_to_disk(recording));
    auto const webcam = side_file_of(recording, webcam_side_file_suffix);
    if (entry_exists(webcam))
        VIMLO_TRY(platform::flush_file_to_disk(webcam));
    return platform::flush_folder_to_disk(recording.parent_path());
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

// The work folder of a placed take goes with its marker last: until then it names the recording
// it served, so that a start meeting it half removed makes no second, partial recording of
// what is left; once the marker is gone nothing is left that a start makes a recording of.
void remove_placed_work_folder(fs::path const& work_folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator listing(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && listing != end; listing.increment(error)) {
        if (listing->path().filename() != placed_marker_name)
            entries.push_back(listing->path());
    }
    std::error_code ignored;
    for (auto const& entry : entries)
        fs::remove_all(entry, ignored);
    fs::remove(work_folder / placed_marker_name, ignored);
    fs::remove_all(work_folder, ignored);
}

// Whole side files in place: the folder goes. Otherwise it stays with what they need and
// the recording it serves named in it. Nothing goes before the recording is on the disk.
Result<void> settle(fs::path const& work_folder, fs::path const& recording, Result<void> webcam, Result<void> cursor)
{
    // Asked again: on a full disk the first try may have had no room.
    if (!placed_recording_of(work_folder))
        (void)remember_placed_recording(work_folder, recording);
    if (auto flushed = flush_placed(recording); flushed.is_error())
        return not_on_disk(flushed.error());
    if (webcam.is_ok() && cursor.is_ok()) {
        remove_placed_work_folder(work_folder);
        return {};
    }
    drop_made_media(work_folder);
    // Asked again with room made.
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

// The cursor side file a placing writes beside the name it chooses, never over one there (it is
// another recording's, that took the name meanwhile); none for a track with nothing in it.
WriteBeside cursor_side_file_from(std::optional<CursorTrack> const& track)
{
    if (!track || !cursor_data_has_content(track->samples.points, track->samples.clicks, track->samples.keys))
        return {};
    return { cursor_side_file_suffix, [&track](fs::path const& side_file) {
                return write_cursor_data_unless_taken(side_file, track->width, track->height, track->nocursor,
                    track->samples.points, track->samples.clicks, track->samples.keys);
            } };
}

// A side file made in the work folder goes beside the recording only while the recording is
// there: one deleted meanwhile (from the library) gets nothing beside its missing name.
Result<void> place_beside_recording(fs::path const& made_side, fs::path const& recording, std::string_view suffix)
{
    if (!entry_exists(recording))
        return {};
    VIMLO_TRY(place_side_file(made_side, recording, suffix));
    if (!entry_exists(recording)) {
        std::error_code ignored;
        fs::remove(side_file_of(recording, suffix), ignored);
    }
    return {};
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
    return place_beside_recording(made_side, recording, webcam_side_file_suffix);
}

Result<void> write_left_cursor_track(fs::path const& work_folder, fs::path const& recording)
{
    if (entry_exists(cursor_side_path(recording)))
        return {};
    auto const track = cursor_track_of(work_folder, recording);
    if (!track || !entry_exists(recording))
        return {};
    VIMLO_TRY(write_track(recording, *track));
    if (!entry_exists(recording)) {
        std::error_code ignored;
        fs::remove(cursor_side_path(recording), ignored);
    }
    return {};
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
    auto made = VIMLO_TRY(make_recording_in_work_folder(pieces.screen_segments, pieces.webcam_segments, pieces.sounds, work_folder));
    // Read while the recording is still in the work folder (its frames' size, for the
    // recovery), and written beside the name chosen before the recording has it: placing puts
    // the side files first and the recording last, so that it is listed only once they are there.
    auto const track = cursor(made.path);
    // The marker names the recording before anything moves to it: a start that meets the
    // placing cut short knows whose side files are in the output folder already.
    auto placed = place_recording(
        made.path, wanted, [&work_folder](fs::path const& chosen) { (void)remember_placed_recording(work_folder, chosen); },
        cursor_side_file_from(track));
    if (placed.is_error()) {
        // The marker goes before what was made, so that the folder never names a recording it
        // does not hold without holding what makes it.
        forget_placed_recording(work_folder);
        remove_made_recording(work_folder);
        return placed.release_error();
    }
    auto& placement = placed.value();
    Result<void> webcam = made.webcam.is_error() ? std::move(made.webcam) : std::move(placement.webcam);
    Result<void> cursor_side = std::move(placement.written);
    AssembledRecording assembled { placement.path, made.facts, webcam };
    auto side_files = settle(work_folder, placement.path, std::move(webcam), std::move(cursor_side));
    return PlacedTake { std::move(assembled), std::move(side_files) };
}

void forget_placed_recording(fs::path const& work_folder)
{
    std::error_code ignored;
    fs::remove(work_folder / placed_marker_name, ignored);
}

bool undo_cut_short_placing(fs::path const& work_folder, fs::path const& recording)
{
    // A folder left for its side files holds neither: its recording's own media went with the
    // placing.
    auto const made = recording_made_in(work_folder);
    bool const made_here = entry_exists(made);
    if (!made_here && segment_files_in(work_folder, "seg-").empty())
        return false;
    if (!certainly_gone(recording)) {
        // The name is another recording's when the one made here never reached it: a program
        // stopping in the same second took it between this one choosing it and naming its
        // recording there. Only a copy across disks leaves the recording made here beside the
        // one placed, the same bytes. What is beside the other's name is left alone (it may be
        // its own), and the take is made again under a name of its own. A folder out of reach
        // is waited for.
        if (!made_here || !entry_exists(recording) || same_bytes(made, recording))
            return false;
        forget_placed_recording(work_folder);
        return true;
    }
    // The side files that went ahead of the recording serve nothing; everything they were made
    // of is still in the folder, and the take is made again.
    std::error_code ignored;
    for (auto const suffix : { webcam_side_file_suffix, cursor_side_file_suffix })
        fs::remove(side_file_of(recording, suffix), ignored);
    forget_placed_recording(work_folder);
    return true;
}

Result<void> finish_left_side_files(fs::path const& work_folder, fs::path const& recording)
{
    std::error_code error;
    if (fs::symlink_status(recording, error).type() == fs::file_type::not_found) {
        // Deleted or moved away from a folder that is there: its side files would serve nothing.
        if (fs::is_directory(recording.parent_path(), error)) {
            remove_placed_work_folder(work_folder);
            return {};
        }
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory)); // a disk not mounted now
    }
    if (error)
        return AppError::io(error.value());
    auto webcam = place_left_webcam(work_folder, recording);
    auto cursor = write_left_cursor_track(work_folder, recording);
    if (certainly_gone(recording)) {
        // Deleted while its side files were made: none of them was left beside its name.
        remove_placed_work_folder(work_folder);
        return {};
    }
    return settle(work_folder, recording, std::move(webcam), std::move(cursor));
}

} // namespace vimlo
