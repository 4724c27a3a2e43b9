#include "recorder/take_placing.h"

#include "ffmpeg/assemble.h"
#include "ffmpeg/join.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/quiet_run.h"
#include "library/side_files.h"
#include "platform/file_io.h"
#include "platform/own_folder.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/output_files.h"
#include "recorder/placing_record.h"
#include "recorder/session_folder.h"
#include "recorder/take_work_folder.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <string>
#include <system_error>
#include <utility>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr int most_numbered_names = 1000;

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

fs::path made_side_file(fs::path const& work_folder, std::string_view suffix)
{
    return work_folder / made_file_name(suffix);
}

std::optional<platform::FileIdentity> identity_recorded(PlacingRecord const& record, std::string_view suffix)
{
    for (auto const& file : record.files) {
        if (file.suffix == suffix)
            return file.identity;
    }
    return std::nullopt;
}

bool is_folder(fs::path const& path)
{
    std::error_code error;
    return fs::is_directory(path, error);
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

// The cursor side file in the work folder, written from `track` in the place of an earlier
// try's (which no record names any more), whole and on the disk when this answers.
Result<void> write_cursor_side_file(fs::path const& work_folder, CursorTrack const& track)
{
    auto const side = made_side_file(work_folder, cursor_side_file_suffix);
    std::error_code ignored;
    fs::remove(side, ignored);
    return platform::write_new_file(side, cursor_text(track));
}

// The holder folders a take of this work folder may have put into `output`: the one its record
// names (made when the folder had another device number, on a disk mounted again) and the one
// named after the folder as it is now. Copies only: what they copy is in the work folder or
// under its name.
void remove_holders(fs::path const& work_folder, fs::path const& output, std::string const& recorded)
{
    if (!recorded.empty())
        (void)platform::remove_own_folder(output / recorded);
    if (auto const identity = platform::folder_identity(work_folder); identity.is_ok())
        (void)platform::remove_own_folder(holder_folder_of(output, identity.value()));
}

// --- the made take --------------------------------------------------------------------------

// A take made in its work folder, its files whole on the disk there: from the record that says
// so on, it is the take, and it only goes forward to its name.
struct MadeTake {
    std::vector<PlacedFile> files;  // the side files made, in the order they go, then the recording
    std::vector<std::string> left;  // the side files still to be made or put there, by a later start
    std::optional<MediaFacts> facts; // of the recording, when it has been read back already
    Result<void> webcam;            // why the webcam side file is left
    Result<void> cursor;            // why the cursor side file is left
};

void leave(MadeTake& take, std::string_view suffix, AppError error)
{
    std::erase_if(take.files, [&](PlacedFile const& file) { return file.suffix == suffix; });
    if (std::ranges::find(take.left, suffix) == take.left.end())
        take.left.emplace_back(suffix);
    (suffix == webcam_side_file_suffix ? take.webcam : take.cursor) = std::move(error);
}

AppError failure_of_left(MadeTake const& take)
{
    if (take.webcam.is_error())
        return side_file_failure("웹캠 영상", take.webcam.error());
    if (take.cursor.is_error())
        return side_file_failure("커서 기록", take.cursor.error());
    auto const what = take.left.front() == webcam_side_file_suffix ? "웹캠 영상" : "커서 기록";
    return side_file_failure(what, AppError::io(std::errc::io_error));
}

Result<platform::FileIdentity> identity_in_work_folder(platform::OwnFolder const& work, std::string_view suffix)
{
    auto const identity = VIMLO_TRY(work.identity_of(made_file_name(suffix)));
    if (!identity)
        return AppError::io(std::errc::no_such_file_or_directory);
    return *identity;
}

// The take made from its pieces in the work folder and on the disk there, its sources on the
// disk before it: until its data is there no record may name it, and no name may point at it.
Result<MadeTake> make_take(TakePieces const& pieces, platform::OwnFolder const& work,
    std::function<std::optional<CursorTrack>(fs::path const& made)> const& cursor)
{
    auto const& work_folder = work.path();
    // A source that does not reach the disk costs only a take made again after a power cut
    // that comes before this one is on the disk; the take made now of what the system holds
    // is still whole, and is what the user keeps.
    (void)flush_take_sources(work_folder);
    auto made = VIMLO_TRY(make_recording_in_work_folder(pieces.screen_segments, pieces.webcam_segments, pieces.sounds, work_folder));
    MadeTake take { {}, {}, made.facts, {}, {} };
    auto const webcam = made_side_file(work_folder, webcam_side_file_suffix);
    if (made.webcam.is_error()) {
        leave(take, webcam_side_file_suffix, made.webcam.release_error());
    } else if (entry_exists(webcam)) {
        if (auto identity = identity_in_work_folder(work, webcam_side_file_suffix); identity.is_error())
            leave(take, webcam_side_file_suffix, identity.release_error());
        else
            take.files.push_back({ std::string(webcam_side_file_suffix), identity.value() });
    }
    // Read while the recording is still in the work folder: the recovery's track takes its
    // frames' size.
    if (auto const track = cursor(made.path); track && has_content(*track)) {
        auto written = write_cursor_side_file(work_folder, *track);
        auto identity = written.is_ok() ? identity_in_work_folder(work, cursor_side_file_suffix)
                                        : Result<platform::FileIdentity>(written.release_error());
        if (identity.is_error())
            leave(take, cursor_side_file_suffix, identity.release_error());
        else
            take.files.push_back({ std::string(cursor_side_file_suffix), identity.value() });
    }
    take.files.push_back({ "", VIMLO_TRY(identity_in_work_folder(work, "")) });
    // Their names in the work folder reach the disk before a record names them.
    VIMLO_TRY(work.flush());
    return take;
}

// --- naming ---------------------------------------------------------------------------------

enum class Tried {
    Named,       // the recording has the name, and the record says so
    Taken,       // another program has one of the names; what this one put there waits again
    NeedsCopies, // a rename was refused across file systems; nothing of this one is there
};

// The files of one take on their way to a name in the output folder, from where they wait
// there (the work folder, or the holder beside the output folder's files).
class Naming {
public:
    Naming(platform::OwnFolder const& work, MadeTake& take, fs::path wanted)
        : m_work(work)
        , m_take(take)
        , m_wanted(std::move(wanted))
    {
    }

    // The files already waiting where an earlier try left them, as the record names them: in
    // `holder` when they are copies (it is held here from now on), else in the work folder.
    void wait_as_found(std::vector<ReadyFile> ready, Crossing crossing, std::optional<platform::OwnFolder> holder)
    {
        m_crossing = crossing;
        m_holder = std::move(holder);
        m_ready = std::move(ready);
        for (auto& file : m_ready)
            file.folder = m_holder ? &*m_holder : &m_work;
    }

    // The made files ready to take their names, the side files first and the recording last:
    // each itself, or a whole copy in the holder when the output folder is on another disk.
    [[nodiscard]] Result<void> make_files_ready(Crossing crossing)
    {
        m_crossing = crossing;
        m_ready.clear();
        if (crossing == Crossing::Copy && !m_holder)
            m_holder = VIMLO_TRY(make_holder_folder(output(), m_work.path()));
        auto const* holder = m_holder ? &*m_holder : nullptr;
        for (auto const& file : std::vector<PlacedFile>(m_take.files)) {
            auto ready = make_ready(file.suffix, m_work, made_file_name(file.suffix), crossing, holder);
            if (ready.is_error()) {
                // The exit's cut shows nothing of the take: it is all left for a later start.
                if (file.suffix.empty() || child_run_deadline_passed())
                    return give_up_copies(ready.release_error());
                leave(m_take, file.suffix, ready.release_error());
                continue;
            }
            m_ready.push_back(ready.release_value());
        }
        if (m_holder) {
            if (auto flushed = m_holder->flush(); flushed.is_error())
                return give_up_copies(flushed.release_error());
        }
        return {};
    }

    // Under the first free name from the one wanted: see try_name. The record says at each
    // failure where the files are (waiting, or under the name it chose), for a later start.
    [[nodiscard]] Result<PlacedTake> name_and_settle()
    {
        for (;;) {
            bool needs_copies = false;
            for (int number = 1; number <= most_numbered_names && !needs_copies; ++number) {
                auto const candidate = number == 1 ? m_wanted : numbered_path(m_wanted, number);
                if (name_taken(candidate))
                    continue;
                auto const tried = VIMLO_TRY(try_name(candidate));
                if (tried == Tried::Named)
                    return settle();
                needs_copies = tried == Tried::NeedsCopies;
            }
            if (!needs_copies || m_crossing == Crossing::Copy)
                return AppError::io(std::errc::file_exists);
            // One file system seen through two mounts: the files still wait in the work folder.
            VIMLO_TRY(make_files_ready(Crossing::Copy));
        }
    }

private:
    fs::path output() const { return m_wanted.parent_path(); }

    std::string holder_name() const { return m_holder ? m_holder->path().filename().string() : std::string(); }

    PlacingRecord record_of(PlacingStep step, fs::path const& recording, std::vector<ReadyFile const*> const& files) const
    {
        PlacingRecord record { step, recording, holder_name(), {}, m_take.left };
        for (auto const* file : files)
            record.files.push_back({ file->suffix, file->identity });
        return record;
    }

    std::vector<ReadyFile const*> all_ready() const
    {
        std::vector<ReadyFile const*> files;
        for (auto const& file : m_ready)
            files.push_back(&file);
        return files;
    }

    // A copy that cannot be made whole leaves nothing in the output folder: what it copies
    // waits in the work folder, and the record (still at its step made) says so.
    AppError give_up_copies(AppError error)
    {
        m_ready.clear();
        if (m_holder) {
            auto const path = m_holder->path();
            m_holder.reset();
            (void)platform::remove_own_folder(path);
        }
        return error;
    }

    // Under `candidate`: the record names it with every file about to go there and reaches the
    // disk, the files take their names (none in the place of an entry), the folder's entries
    // reach the disk, and the record then says the recording is named. On failure what this one
    // put there is taken back, and what cannot be stays named in the record for a later start.
    [[nodiscard]] Result<Tried> try_name(fs::path const& candidate)
    {
        m_candidate = candidate;
        m_named.clear();
        auto chosen = write_placing_record(m_work.path(), record_of(PlacingStep::Chosen, candidate, all_ready()));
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
        if (auto flushed = platform::flush_folder_to_disk(output()); flushed.is_error())
            return fail(flushed.release_error());

        auto named = write_placing_record(m_work.path(), record_of(PlacingStep::Named, candidate, m_named));
        if (named.in_place.is_error())
            return fail(named.in_place.release_error());
        // In place but perhaps not on the disk: after a power cut the record may read as either
        // step, so nothing of the work folder may go now.
        m_record_on_disk = std::move(named.on_disk);
        return Tried::Named;
    }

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

    // The work folder after its take was named: with every side file in place it goes, record
    // last; with some left it keeps what they are made of. Nothing goes while the record naming
    // the recording may not be on the disk.
    PlacedTake settle()
    {
        auto const facts = m_take.facts ? *m_take.facts : probe_media_facts(m_candidate);
        if (m_record_on_disk.is_error())
            return { m_candidate, facts, not_on_disk(m_record_on_disk.error()) };
        auto const holder = holder_name();
        m_holder.reset();
        remove_holders(m_work.path(), output(), holder); // what still waits there repeats the work folder
        if (m_take.left.empty()) {
            remove_work_folder(m_work.path());
            return { m_candidate, facts, {} };
        }
        keep_only_what_is_left(m_work.path(), m_take.left);
        return { m_candidate, facts, failure_of_left(m_take) };
    }

    platform::OwnFolder const& m_work;
    MadeTake& m_take;
    fs::path m_wanted;
    Crossing m_crossing { Crossing::Rename };
    std::optional<platform::OwnFolder> m_holder;
    std::vector<ReadyFile> m_ready;
    fs::path m_candidate;
    std::vector<ReadyFile const*> m_named; // of m_ready, under a name of m_candidate
    Result<void> m_record_on_disk;
};

Result<platform::OwnFolder> open_work_folder(fs::path const& work_folder)
{
    auto work = VIMLO_TRY(platform::OwnFolder::open(work_folder));
    if (!work)
        return AppError::io(std::errc::no_such_file_or_directory);
    return std::move(*work);
}

// From the commit point on: the made take is recorded as made, and from then on it only goes
// forward to a name, here or at a later start.
Result<PlacedTake> place_made_take(platform::OwnFolder const& work, MadeTake take, fs::path const& wanted)
{
    auto const crossing = VIMLO_TRY(crossing_between(work.path(), wanted.parent_path()));
    PlacingRecord made { PlacingStep::Made, wanted, {}, take.files, take.left };
    if (crossing == Crossing::Copy)
        made.holder = holder_folder_name(VIMLO_TRY(platform::folder_identity(work.path())));
    auto recorded = write_placing_record(work.path(), made);
    if (recorded.in_place.is_error())
        return recorded.in_place.release_error(); // no record: a later start makes the take again
    if (recorded.on_disk.is_error())
        return recorded.on_disk.release_error();
    Naming naming(work, take, wanted);
    VIMLO_TRY(naming.make_files_ready(crossing));
    return naming.name_and_settle();
}

Result<PlacedTake> make_and_place(TakePieces const& pieces, fs::path const& work_folder, fs::path const& wanted,
    std::function<std::optional<CursorTrack>(fs::path const& made)> const& cursor)
{
    auto const work = VIMLO_TRY(open_work_folder(work_folder));
    return place_made_take(work, VIMLO_TRY(make_take(pieces, work, cursor)), wanted);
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
    if (there.value() || entry_exists(recording) || is_folder(recording.parent_path()))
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
        VIMLO_TRY(platform::flush_file_to_disk(made));
    } else if (!parses_as_cursor_data(made)) {
        auto const track = cursor_track_of(work_folder, recording);
        if (!track || !has_content(*track))
            return false;
        VIMLO_TRY(write_cursor_side_file(work_folder, *track));
    } else {
        VIMLO_TRY(platform::flush_file_to_disk(made)); // read whole, perhaps not yet on the disk
    }
    return true;
}

// A take whose recording was named: the side files left to do are put beside it while it is
// there, never in the place of one it has, and the folder goes. A recording that is gone (deleted
// or renamed by its owner) gets nothing more, before or while this runs, and its folder goes too.
AbandonedTake finish_named_take(fs::path const& work_folder, PlacingRecord record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const& recording = record.recording;
    auto const ours = identity_recorded(record, "");
    auto const output = recording.parent_path();
    auto const gone = [&] {
        remove_holders(work_folder, output, record.holder);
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
    auto const work = open_work_folder(work_folder);
    auto const crossing = crossing_between(work_folder, output);
    if (work.is_error() || crossing.is_error())
        return { Outcome::Kept, std::nullopt };
    std::optional<platform::OwnFolder> holder;
    if (crossing.value() == Crossing::Copy) {
        auto made = make_holder_folder(output, work_folder);
        if (made.is_error())
            return { Outcome::Kept, std::nullopt };
        holder = made.release_value();
    }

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
        auto ready = made.is_ok()
            ? make_ready(suffix, work.value(), made_file_name(suffix), crossing.value(), holder ? &*holder : nullptr)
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
        holder.reset();
        return gone();
    }
    holder.reset();
    remove_holders(work_folder, output, record.holder);
    if (still.empty()) {
        remove_work_folder(work_folder);
        return { Outcome::Finished, std::nullopt };
    }
    for (auto const& file : put)
        record.files.push_back({ file.suffix, file.identity });
    record.left = still;
    record.holder.clear();
    // When this does not reach the disk the record before it stays, whose side files a later
    // start then finds in place.
    (void)write_placing_record(work_folder, record);
    keep_only_what_is_left(work_folder, still);
    return { Outcome::Kept, std::nullopt };
}

// Where a file that a record names is now.
enum class Where {
    Waiting, // where it waited for its name
    Named,   // under its name
    Nowhere, // it had its name and was removed or renamed since by its owner
};

// In the program's own folders a file of the made file's name and length is that file: nothing
// else writes there, and a disk mounted again may give it another inode (FAT, exFAT).
Result<std::optional<ReadyFile>> waiting_in(platform::OwnFolder const& folder, PlacedFile const& file)
{
    auto name = made_file_name(file.suffix);
    auto const there = VIMLO_TRY(folder.identity_of(name));
    if (!there || there->size_bytes != file.identity.size_bytes)
        return std::optional<ReadyFile> {};
    return std::optional<ReadyFile>(ReadyFile { file.suffix, &folder, std::move(name), *there });
}

// Under its name first: a copy across disks leaves the file it copies in the work folder.
Result<Where> where_is(PlacedFile const& file, PlacingRecord const& record, platform::OwnFolder const* waiting_folder,
    std::optional<ReadyFile>& waiting)
{
    auto const there = VIMLO_TRY(platform::regular_file_identity(named_file(record.recording, file.suffix)));
    if (there && *there == file.identity)
        return Where::Named;
    if (waiting_folder)
        waiting = VIMLO_TRY(waiting_in(*waiting_folder, file));
    return waiting ? Where::Waiting : Where::Nowhere;
}

// A placing cut short after its name was chosen: each file is found where it is. A recording
// still waiting takes its name now (the chosen one, or the next free one, its side files with
// it); one under its name was named, and only its side files are left to do; one that is nowhere
// was named and then removed or renamed by its owner, and stays as they left it.
AbandonedTake finish_chosen_take(fs::path const& work_folder, PlacingRecord const& record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const output = record.recording.parent_path();
    if (!is_folder(output))
        return { Outcome::Kept, std::nullopt }; // a disk not mounted may still hold them
    auto const work = open_work_folder(work_folder);
    if (work.is_error())
        return { Outcome::Kept, std::nullopt };
    // The files wait where the record says: in the holder when it names one (the work folder
    // then keeps only what they copy), else in the work folder.
    std::optional<platform::OwnFolder> holder;
    if (!record.holder.empty()) {
        auto opened = platform::OwnFolder::open(output / record.holder);
        if (opened.is_error())
            return { Outcome::Kept, std::nullopt };
        holder = std::move(opened.value());
    }
    auto const* waiting_folder = record.holder.empty() ? &work.value() : holder ? &*holder : nullptr;

    MadeTake take { {}, record.left, std::nullopt, {}, {} };
    std::vector<ReadyFile> waiting;
    std::vector<PlacedFile> named_sides;
    std::optional<Where> recording;
    for (auto const& file : record.files) {
        std::optional<ReadyFile> found;
        auto const where = where_is(file, record, waiting_folder, found);
        if (where.is_error())
            return { Outcome::Kept, std::nullopt };
        if (file.suffix.empty())
            recording = where.value();
        if (where.value() == Where::Waiting) {
            take.files.push_back({ file.suffix, found->identity });
            waiting.push_back(std::move(*found));
        } else if (where.value() == Where::Named && !file.suffix.empty()) {
            named_sides.push_back(file);
        }
    }

    if (recording == Where::Named) {
        // Its renames reach the disk before the folder that could make them again goes.
        if (platform::flush_folder_to_disk(output).is_error())
            return { Outcome::Kept, std::nullopt };
        PlacingRecord named { PlacingStep::Named, record.recording, record.holder, named_sides, record.left };
        named.files.push_back({ "", *identity_recorded(record, "") });
        for (auto const& file : waiting)
            named.left.push_back(file.suffix);
        holder.reset();
        return finish_named_take(work_folder, std::move(named));
    }
    if (recording != Where::Waiting) {
        // A holder that the record names is removed only once the recording is named: without
        // it, where the recording waited cannot be looked at, and nothing is decided.
        if (!record.holder.empty() && !holder)
            return { Outcome::Kept, std::nullopt };
        holder.reset();
        remove_holders(work_folder, output, record.holder);
        remove_work_folder(work_folder);
        return { Outcome::Finished, std::nullopt };
    }

    // What of it took a name goes back to wait with the rest, so that all take their names
    // together, under the chosen one or the next free; the side files before the recording.
    for (auto const& file : named_sides) {
        ReadyFile back { file.suffix, waiting_folder, made_file_name(file.suffix), file.identity };
        if (take_name_back(back, named_file(record.recording, file.suffix)).is_error())
            return { Outcome::Kept, std::nullopt };
        take.files.insert(take.files.begin(), file);
        waiting.insert(waiting.begin(), std::move(back));
    }
    std::ranges::stable_partition(waiting, [](ReadyFile const& file) { return !file.suffix.empty(); });
    std::ranges::stable_partition(take.files, [](PlacedFile const& file) { return !file.suffix.empty(); });
    Naming naming(work.value(), take, record.recording);
    naming.wait_as_found(std::move(waiting), holder ? Crossing::Copy : Crossing::Rename, std::move(holder));
    auto placed = naming.name_and_settle();
    if (placed.is_error())
        return { Outcome::Kept, std::nullopt };
    return { Outcome::Placed, placed.release_value() };
}

// A placing whose record says its take is made: the made files are found in the work folder
// and go on to their names. A made recording that is not there any more (nothing of this program
// removes it) leaves only the take's sources: it is made again.
std::optional<AbandonedTake> finish_made_take(fs::path const& work_folder, PlacingRecord const& record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const output = record.recording.parent_path();
    if (!is_folder(output))
        return AbandonedTake { Outcome::Kept, std::nullopt };
    auto const work = open_work_folder(work_folder);
    if (work.is_error())
        return AbandonedTake { Outcome::Kept, std::nullopt };
    // Copies an earlier try left in a holder go; they are made again from the work folder.
    remove_holders(work_folder, output, record.holder);
    MadeTake take { {}, record.left, std::nullopt, {}, {} };
    for (auto const& file : record.files) {
        auto const found = waiting_in(work.value(), file);
        if (found.is_error())
            return AbandonedTake { Outcome::Kept, std::nullopt };
        if (found.value())
            take.files.push_back({ file.suffix, found.value()->identity });
        else if (file.suffix.empty())
            return std::nullopt;
        else if (std::ranges::find(take.left, file.suffix) == take.left.end())
            take.left.push_back(file.suffix);
    }
    auto placed = place_made_take(work.value(), std::move(take), record.recording);
    if (placed.is_error())
        return AbandonedTake { Outcome::Kept, std::nullopt };
    return AbandonedTake { Outcome::Placed, placed.release_value() };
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
    PlacingRecord record { PlacingStep::Named, *recording, {}, {}, {} };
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
        switch (record.value()->step) {
        case PlacingStep::Named:
            return finish_named_take(work_folder, std::move(*record.value()));
        case PlacingStep::Chosen:
            return finish_chosen_take(work_folder, *record.value());
        case PlacingStep::Made:
            if (auto finished = finish_made_take(work_folder, *record.value()))
                return *finished;
            break;
        }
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
