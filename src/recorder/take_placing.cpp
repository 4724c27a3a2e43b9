#include "recorder/take_placing.h"

#include "ffmpeg/assemble.h"
#include "ffmpeg/join.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/quiet_run.h"
#include "library/side_files.h"
#include "platform/file_io.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/output_files.h"
#include "recorder/placing_record.h"
#include "recorder/session_folder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <string>
#include <system_error>
#include <utility>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr int most_numbered_names = 1000;

// The side files a placing puts beside a recording, in the order they go.
constexpr std::array<std::string_view, 2> placed_side_file_suffixes { webcam_side_file_suffix, cursor_side_file_suffix };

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

// Whether any entry has that name: a file, a folder, a link (one that leads nowhere too), or one
// that cannot be looked at, which counts as there.
bool entry_exists(fs::path const& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// A name is free only when its side files' names are too: they would belong to another
// recording (or to one deleted), and pass for this one's.
bool name_taken(fs::path const& recording)
{
    return entry_exists(recording) || std::ranges::any_of(recording_side_file_suffixes, [&](std::string_view suffix) {
        return entry_exists(side_file_of(recording, suffix));
    });
}

fs::path named_file(fs::path const& recording, std::string_view suffix)
{
    return suffix.empty() ? recording : side_file_of(recording, suffix);
}

// Where a side file is made in the work folder before it goes beside the recording. The cursor
// side file's name is no longer than the folder's other names (a folder whose path comes close
// to the system's limit takes its longest, system.stretches.jsonl).
fs::path made_side_file(fs::path const& work_folder, std::string_view suffix)
{
    if (suffix == cursor_side_file_suffix)
        return work_folder / "cursor.json";
    return side_file_of(recording_made_in(work_folder), suffix);
}

std::optional<platform::FileIdentity> identity_recorded(PlacingRecord const& record, std::string_view suffix)
{
    for (auto const& file : record.files) {
        if (file.suffix == suffix)
            return file.identity;
    }
    return std::nullopt;
}

Result<fs::path> holder_of(fs::path const& work_folder, fs::path const& output_folder)
{
    return holder_folder_of(output_folder, VIMLO_TRY(platform::folder_identity(work_folder)));
}

std::string cursor_text(CursorTrack const& track)
{
    return cursor_data_text(track.width, track.height, track.nocursor, track.samples.points, track.samples.clicks,
        track.samples.keys);
}

bool has_content(CursorTrack const& track)
{
    return cursor_data_has_content(track.samples.points, track.samples.clicks, track.samples.keys);
}

// --- the work folder ------------------------------------------------------------------------

// What a side file still to be made needs of the work folder.
bool needed_for(std::string_view name, std::vector<std::string> const& left, fs::path const& work_folder)
{
    if (name == placing_record_name || name == older_placed_marker_name || name == "session.lock")
        return true;
    return std::ranges::any_of(left, [&](std::string const& suffix) {
        if (name == made_side_file(work_folder, suffix).filename().native())
            return true;
        if (suffix == webcam_side_file_suffix)
            return name.starts_with("cam-");
        return suffix == cursor_side_file_suffix && name == cursor_journal_name;
    });
}

// Once the recording is named its own media go (its segments, its sound, the joins): a folder
// left for its side files keeps only what they are made of.
void keep_only_what_is_left(fs::path const& work_folder, std::vector<std::string> const& left)
{
    std::vector<fs::path> dropped;
    std::error_code error;
    fs::directory_iterator entries(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        std::error_code kind;
        if (entries->is_regular_file(kind) && !entries->is_symlink(kind)
            && !needed_for(entries->path().filename().native(), left, work_folder))
            dropped.push_back(entries->path());
    }
    for (auto const& file : dropped) {
        std::error_code ignored;
        fs::remove(file, ignored);
    }
}

// The folder of a take that is done with goes with its record last: until then the record says
// how far the take got, so that a start meeting the folder half removed only removes the rest.
void remove_work_folder(fs::path const& work_folder)
{
    std::vector<fs::path> entries;
    std::error_code error;
    fs::directory_iterator listing(work_folder, error);
    for (auto const end = fs::directory_iterator(); !error && listing != end; listing.increment(error)) {
        if (listing->path().filename() != placing_record_name)
            entries.push_back(listing->path());
    }
    std::error_code ignored;
    for (auto const& entry : entries)
        fs::remove_all(entry, ignored);
    fs::remove(work_folder / placing_record_name, ignored);
    fs::remove_all(work_folder, ignored);
}

// What the making of a take put in its work folder: the recording, its webcam side file and the
// cursor side file written beside them.
void remove_made_take(fs::path const& work_folder)
{
    remove_made_recording(work_folder);
    std::error_code ignored;
    fs::remove(made_side_file(work_folder, cursor_side_file_suffix), ignored);
}

// --- the made take --------------------------------------------------------------------------

// A take made in its work folder, its files on the disk there, on its way to a name.
struct MadeTake {
    fs::path recording; // recording_made_in(work_folder)
    MediaFacts facts;
    std::vector<std::string> sides; // the side files made beside it, in the order they go
    std::vector<std::string> left;  // those still to be made or put there, by a later start
    Result<void> webcam;            // why the webcam side file is left
    Result<void> cursor;            // why the cursor side file is left
};

void leave(MadeTake& take, std::string_view suffix, AppError error)
{
    std::erase(take.sides, std::string(suffix));
    if (std::ranges::find(take.left, suffix) == take.left.end())
        take.left.emplace_back(suffix);
    (suffix == webcam_side_file_suffix ? take.webcam : take.cursor) = std::move(error);
}

AppError failure_of_left(MadeTake const& take)
{
    if (take.webcam.is_error())
        return side_file_failure("웹캠 영상", take.webcam.error());
    return side_file_failure("커서 기록", take.cursor.is_error() ? take.cursor.error() : AppError::io(std::errc::io_error));
}

// The take made from its pieces in the work folder, and flushed there: until its data is on the
// disk no name in the output folder may point at it.
Result<MadeTake> make_take(TakePieces const& pieces, fs::path const& work_folder,
    std::function<std::optional<CursorTrack>(fs::path const& made)> const& cursor)
{
    std::error_code ignored;
    fs::remove(made_side_file(work_folder, cursor_side_file_suffix), ignored); // an earlier try's
    auto made = VIMLO_TRY(make_recording_in_work_folder(pieces.screen_segments, pieces.webcam_segments, pieces.sounds, work_folder));
    if (auto flushed = platform::flush_file_to_disk(made.path); flushed.is_error()) {
        remove_made_take(work_folder);
        return flushed.release_error();
    }
    MadeTake take { made.path, made.facts, {}, {}, {}, {} };
    auto const webcam = made_side_file(work_folder, webcam_side_file_suffix);
    if (made.webcam.is_error()) {
        leave(take, webcam_side_file_suffix, made.webcam.release_error());
    } else if (entry_exists(webcam)) {
        if (auto flushed = platform::flush_file_to_disk(webcam); flushed.is_error())
            leave(take, webcam_side_file_suffix, flushed.release_error());
        else
            take.sides.emplace_back(webcam_side_file_suffix);
    }
    // Read while the recording is still in the work folder: the recovery's track takes its
    // frames' size.
    if (auto const track = cursor(made.path); track && has_content(*track)) {
        if (auto written = platform::write_new_file(made_side_file(work_folder, cursor_side_file_suffix), cursor_text(*track));
            written.is_error())
            leave(take, cursor_side_file_suffix, written.release_error());
        else
            take.sides.emplace_back(cursor_side_file_suffix);
    }
    return take;
}

// --- naming ---------------------------------------------------------------------------------

enum class Tried {
    Named,       // the recording has the name, and the record says so
    Taken,       // another program has one of the names; what this one put there waits again
    NeedsCopies, // a rename was refused across file systems; nothing of this one is there
};

// The names of one take in the output folder, tried one after another.
class Naming {
public:
    Naming(fs::path work_folder, MadeTake& take, Crossing crossing, fs::path holder)
        : m_work_folder(std::move(work_folder))
        , m_take(take)
        , m_crossing(crossing)
        , m_holder(std::move(holder))
    {
    }

    // The files ready to take their names, the side files first and the recording last: each
    // itself, or a whole copy in the holder when the output folder is on another disk.
    [[nodiscard]] Result<void> make_files_ready()
    {
        m_ready.clear();
        for (auto const& suffix : std::vector<std::string>(m_take.sides)) {
            auto ready = make_ready(suffix, made_side_file(m_work_folder, suffix), m_crossing, m_holder);
            if (ready.is_error()) {
                // The exit's cut shows nothing of the take: it is all left for a later start.
                if (child_run_deadline_passed())
                    return ready.release_error();
                leave(m_take, suffix, ready.release_error());
                continue;
            }
            m_ready.push_back(ready.release_value());
        }
        m_ready.push_back(VIMLO_TRY(make_ready("", m_take.recording, m_crossing, m_holder)));
        return {};
    }

    // Under `candidate`: the record names it with every file about to go there and reaches the
    // disk, the files take their names (none in the place of an entry), the folder's entries
    // reach the disk, and the record then says the recording is named. On failure what this one
    // put there is taken back, and what cannot be stays named in the record for a later start.
    [[nodiscard]] Result<Tried> try_name(fs::path const& candidate)
    {
        m_candidate = candidate;
        m_named.clear();
        PlacingRecord record { PlacingStep::Chosen, candidate, {}, m_take.left };
        for (auto const& file : m_ready)
            record.files.push_back({ file.suffix, file.identity });
        auto chosen = write_placing_record(m_work_folder, record);
        if (chosen.in_place.is_error())
            return chosen.in_place.release_error();
        if (chosen.on_disk.is_error())
            return chosen.on_disk.release_error();

        for (auto const& file : m_ready) {
            auto given = give_name(file, named_file(candidate, file.suffix));
            if (given.is_error()) {
                if (m_crossing == Crossing::Rename && given.error() == AppError::io(std::errc::cross_device_link)) {
                    VIMLO_TRY(give_all_back());
                    return Tried::NeedsCopies;
                }
                if (file.suffix.empty() || child_run_deadline_passed())
                    return fail(given.release_error());
                leave(m_take, file.suffix, given.release_error()); // it stays where it waits
                continue;
            }
            if (!given.value()) {
                VIMLO_TRY(give_all_back());
                return Tried::Taken;
            }
            m_named.push_back(&file);
        }
        if (auto flushed = platform::flush_folder_to_disk(candidate.parent_path()); flushed.is_error())
            return fail(flushed.release_error());
        // What still waits there only repeats what the work folder keeps.
        (void)remove_holder(m_holder);

        record.step = PlacingStep::Named;
        record.files.clear();
        for (auto const* file : m_named)
            record.files.push_back({ file->suffix, file->identity });
        record.left = m_take.left;
        auto named = write_placing_record(m_work_folder, record);
        if (named.in_place.is_error())
            return fail(named.in_place.release_error());
        // In place but perhaps not on the disk: after a power cut the record may read as either
        // step, so nothing of the work folder may go now.
        m_record_on_disk = std::move(named.on_disk);
        return Tried::Named;
    }

    // Whether nothing this take put into the output folder is left there, after a failure.
    bool all_taken_back() const { return m_named.empty(); }
    Result<void> const& record_on_disk() const { return m_record_on_disk; }

private:
    // Every name given so far is given back, the last first; the first that cannot be stops
    // it, and it and those before it stay named in the record for a later start.
    [[nodiscard]] Result<void> give_all_back()
    {
        while (!m_named.empty()) {
            auto const& file = *m_named.back();
            VIMLO_TRY(take_name_back(file, named_file(m_candidate, file.suffix)));
            m_named.pop_back();
        }
        return {};
    }

    // Takes back every name given, as far as it can, and answers the failure.
    [[nodiscard]] AppError fail(AppError error)
    {
        (void)give_all_back();
        return error;
    }

    fs::path m_work_folder;
    MadeTake& m_take;
    Crossing m_crossing;
    fs::path m_holder;
    std::vector<ReadyFile> m_ready;
    fs::path m_candidate;
    std::vector<ReadyFile const*> m_named; // of m_ready, under a name of m_candidate
    Result<void> m_record_on_disk;
};

// The work folder after its take was named: with every side file in place it goes, record
// last; with some left it keeps what they are made of. Nothing goes while the record naming
// the recording may not be on the disk.
PlacedTake settle(fs::path const& work_folder, MadeTake const& take, fs::path const& path, Result<void> const& record_on_disk)
{
    if (record_on_disk.is_error())
        return { path, take.facts, not_on_disk(record_on_disk.error()) };
    if (take.left.empty()) {
        remove_work_folder(work_folder);
        return { path, take.facts, {} };
    }
    keep_only_what_is_left(work_folder, take.left);
    return { path, take.facts, failure_of_left(take) };
}

// A placing that failed before its recording was named leaves the work folder as the session
// left it: without a record when nothing of it is in the output folder, else with the record
// that names what is, for a later start to take back.
void forget_failed_placing(fs::path const& work_folder, fs::path const& holder, bool all_taken_back)
{
    (void)remove_holder(holder); // copies only: what they copy stays in the work folder
    if (all_taken_back) {
        std::error_code ignored;
        fs::remove(work_folder / placing_record_name, ignored);
    }
    remove_made_take(work_folder);
}

Result<PlacedTake> place_made_take(fs::path const& work_folder, MadeTake take, fs::path const& wanted)
{
    auto const output = wanted.parent_path();
    auto crossing = crossing_between(work_folder, output);
    auto holder = holder_of(work_folder, output);
    if (crossing.is_error() || holder.is_error()) {
        remove_made_take(work_folder);
        return crossing.is_error() ? crossing.release_error() : holder.release_error();
    }
    for (;;) {
        Naming naming(work_folder, take, crossing.value(), holder.value());
        if (auto ready = naming.make_files_ready(); ready.is_error()) {
            forget_failed_placing(work_folder, holder.value(), true);
            return ready.release_error();
        }
        bool needs_copies = false;
        for (int number = 1; number <= most_numbered_names && !needs_copies; ++number) {
            auto const candidate = number == 1 ? wanted : numbered_path(wanted, number);
            if (name_taken(candidate))
                continue;
            auto tried = naming.try_name(candidate);
            if (tried.is_error()) {
                forget_failed_placing(work_folder, holder.value(), naming.all_taken_back());
                return tried.release_error();
            }
            if (tried.value() == Tried::Named)
                return settle(work_folder, take, candidate, naming.record_on_disk());
            needs_copies = tried.value() == Tried::NeedsCopies;
        }
        if (!needs_copies) {
            forget_failed_placing(work_folder, holder.value(), true);
            return AppError::io(std::errc::file_exists);
        }
        crossing = Crossing::Copy; // one file system seen through two mounts
    }
}

Result<PlacedTake> make_and_place(TakePieces const& pieces, fs::path const& work_folder, fs::path const& wanted,
    std::function<std::optional<CursorTrack>(fs::path const& made)> const& cursor)
{
    return place_made_take(work_folder, VIMLO_TRY(make_take(pieces, work_folder, cursor)), wanted);
}

// --- a start meeting an earlier placing -----------------------------------------------------

enum class RecordingState {
    Ours,       // the file the record names is under its name
    Gone,       // nothing, or another file, under its name, in a folder that is there
    OutOfReach, // its folder cannot be reached now (a disk not mounted): it may come back
};

RecordingState state_of(fs::path const& recording, std::optional<platform::FileIdentity> const& ours)
{
    auto const there = platform::regular_file_identity(recording);
    if (there.is_error())
        return RecordingState::OutOfReach;
    if (there.value() && ours && *there.value() == *ours)
        return RecordingState::Ours;
    std::error_code error;
    if (there.value() || entry_exists(recording) || fs::is_directory(recording.parent_path(), error))
        return RecordingState::Gone;
    return RecordingState::OutOfReach;
}

bool parses_as_cursor_data(fs::path const& file)
{
    auto const text = platform::read_whole_file(file);
    return text.is_ok() && nlohmann::json::parse(text.value(), nullptr, false).is_object();
}

// A side file left to do, made in the work folder from what it keeps and flushed there; false
// when nothing is left to make it of. One an earlier try made there may have been cut short by a
// kill or a power cut: a webcam side file is made again whenever its segments are there, and a
// cursor side file is kept only when it reads whole (the stop's, from every sample it took, holds
// more than the journal), else written again from the journal.
Result<bool> make_left_side_file(fs::path const& work_folder, std::string_view suffix, fs::path const& recording)
{
    auto const made = made_side_file(work_folder, suffix);
    if (suffix == webcam_side_file_suffix) {
        if (auto const segments = segment_files_in(work_folder, "cam-"); !segments.empty())
            VIMLO_TRY(make_webcam_side_file(segments, recording_made_in(work_folder)));
        if (!is_usable_output(made))
            return false;
    } else if (!parses_as_cursor_data(made)) {
        auto const track = cursor_track_of(work_folder, recording);
        if (!track || !has_content(*track))
            return false;
        std::error_code ignored;
        fs::remove(made, ignored);
        VIMLO_TRY(platform::write_new_file(made, cursor_text(*track)));
    }
    VIMLO_TRY(platform::flush_file_to_disk(made));
    return true;
}

// A take whose recording was named: the side files left to do are put beside it while it is
// there, never in the place of one it has, and the folder goes. A recording that is gone (deleted
// by its owner) gets nothing more, before or while this runs, and its folder goes too.
AbandonedTake finish_named_take(fs::path const& work_folder, PlacingRecord record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const& recording = record.recording;
    auto const ours = identity_recorded(record, "");
    auto const output = recording.parent_path();
    auto const holder = holder_of(work_folder, output);
    auto const gone = [&] {
        if (holder.is_ok())
            (void)remove_holder(holder.value()); // copies only; their folder goes next
        remove_work_folder(work_folder);
        return AbandonedTake { Outcome::Finished, std::nullopt };
    };
    switch (state_of(recording, ours)) {
    case RecordingState::OutOfReach:
        return { Outcome::Kept, std::nullopt };
    case RecordingState::Gone:
        return gone();
    case RecordingState::Ours:
        break;
    }
    auto const crossing = crossing_between(work_folder, output);
    if (crossing.is_error() || holder.is_error())
        return { Outcome::Kept, std::nullopt };

    std::vector<std::string> still;
    std::vector<ReadyFile> put;
    for (auto const& suffix : record.left) {
        auto const name = side_file_of(recording, suffix);
        if (entry_exists(name))
            continue; // put there by a try that a kill cut short, or by its owner
        if (state_of(recording, ours) != RecordingState::Ours)
            break;
        auto made = make_left_side_file(work_folder, suffix, recording);
        if (made.is_ok() && !made.value())
            continue;
        auto ready = made.is_ok() ? make_ready(suffix, made_side_file(work_folder, suffix), crossing.value(), holder.value())
                                   : Result<ReadyFile>(made.release_error());
        auto given = ready.is_ok() ? give_name(ready.value(), name) : Result<bool>(ready.error());
        if (given.is_error())
            still.push_back(suffix);
        else if (given.value())
            put.push_back(ready.release_value());
    }
    if (!put.empty()) {
        if (platform::flush_folder_to_disk(output).is_error()) {
            for (auto const& file : put) {
                still.push_back(file.suffix);
                (void)take_name_back(file, side_file_of(recording, file.suffix)); // made again by a later start
            }
            put.clear();
        }
    }
    if (state_of(recording, ours) != RecordingState::Ours) {
        // Deleted while its side files were made: none of them stays beside its name.
        for (auto const& file : put)
            (void)remove_if_ours(side_file_of(recording, file.suffix), file.identity);
        return gone();
    }
    (void)remove_holder(holder.value());
    if (still.empty()) {
        remove_work_folder(work_folder);
        return { Outcome::Finished, std::nullopt };
    }
    for (auto const& file : put)
        record.files.push_back({ file.suffix, file.identity });
    record.left = still;
    // When this does not reach the disk the record before it stays, whose side files a later
    // start then finds in place.
    (void)write_placing_record(work_folder, record);
    keep_only_what_is_left(work_folder, still);
    return { Outcome::Kept, std::nullopt };
}

// A placing cut short before its recording was named: what the record names as this take's own
// is taken back from the output folder, and that reaches the disk before the take is made again.
Result<void> take_back_chosen(fs::path const& work_folder, PlacingRecord const& record)
{
    // An output folder out of reach (a disk not mounted) may still hold them: it is waited for.
    auto const output = record.recording.parent_path();
    std::error_code error;
    if (!fs::is_directory(output, error))
        return AppError::io(std::errc::no_such_file_or_directory);
    for (auto const& file : record.files)
        VIMLO_TRY(remove_if_ours(named_file(record.recording, file.suffix), file.identity));
    VIMLO_TRY(remove_holder(VIMLO_TRY(holder_of(work_folder, output))));
    VIMLO_TRY(platform::flush_folder_to_disk(output));
    fs::remove(work_folder / placing_record_name, error);
    if (error)
        return AppError::io(error.value());
    return {};
}

// An older build's marker said only which name was chosen. Its recording was made in the work
// folder before the marker was written and left it only to take that name: while it is still
// there the take is made again (nothing beside that name is touched, as nothing tells whose it
// is); once it has gone the take was placed, and only its side files are left to do.
std::optional<PlacingRecord> named_take_of_older_marker(fs::path const& work_folder)
{
    auto const recording = older_placed_recording_of(work_folder);
    if (!recording)
        return std::nullopt;
    if (entry_exists(recording_made_in(work_folder))) {
        std::error_code ignored;
        fs::remove(work_folder / older_placed_marker_name, ignored);
        return std::nullopt;
    }
    auto const there = platform::regular_file_identity(*recording);
    PlacingRecord record { PlacingStep::Named, *recording, {}, {} };
    if (there.is_ok() && there.value())
        record.files.push_back({ "", *there.value() });
    for (auto const suffix : placed_side_file_suffixes)
        record.left.emplace_back(suffix);
    return record;
}

} // namespace

fs::path numbered_path(fs::path const& path, int number)
{
    return path.parent_path() / fmt::format("{}-{}{}", path.stem().string(), number, path.extension().string());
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

Result<PlacedTake> place_stopped_take(TakePieces const& pieces, fs::path const& work_folder, fs::path const& wanted,
    std::optional<CursorTrack> const& track)
{
    return make_and_place(pieces, work_folder, wanted, [&track](fs::path const&) { return track; });
}

AbandonedTake place_abandoned_take(fs::path const& work_folder, std::function<fs::path()> const& wanted,
    std::function<TakePieces()> const& pieces)
{
    using Outcome = AbandonedTake::Outcome;
    auto record = read_placing_record(work_folder);
    if (record.is_error())
        return { Outcome::Kept, std::nullopt }; // never guessed: a later start may read it
    if (record.value()) {
        if (record.value()->step == PlacingStep::Named)
            return finish_named_take(work_folder, std::move(*record.value()));
        if (take_back_chosen(work_folder, *record.value()).is_error())
            return { Outcome::Kept, std::nullopt };
    } else if (auto older = named_take_of_older_marker(work_folder)) {
        return finish_named_take(work_folder, std::move(*older));
    }

    auto const take = pieces();
    if (take.screen_segments.empty())
        return { Outcome::NotPlaced, std::nullopt };
    auto placed = make_and_place(take, work_folder, wanted(),
        [&work_folder](fs::path const& made) { return cursor_track_of(work_folder, made); });
    if (placed.is_error())
        return { child_run_deadline_passed() ? Outcome::Kept : Outcome::NotPlaced, std::nullopt };
    return { Outcome::Placed, placed.release_value() };
}

} // namespace vimlo
