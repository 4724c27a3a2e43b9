#include "recorder/take_placing.h"

#include "ffmpeg/assemble.h"
#include "ffmpeg/join.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/quiet_run.h"
#include "library/side_files.h"
#include "platform/file_io.h"
#include "platform/own_folder.h"
#include "platform/regular_file.h"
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

// The most of a cursor side file made in the work folder that is read to see whether it is
// whole: one holds some 5.7 MB an hour, and this more than the fifty hours and more that the
// journal's bound (cursor_journal_most_bytes) holds.
constexpr std::uint64_t cursor_side_file_most_bytes = 384ull * 1024 * 1024;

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

// A name is free only when its side files' names are too: they would belong to another
// recording (or to one deleted), and pass for this one's.
bool name_taken(platform::OwnFolder const& output, std::string const& recording)
{
    return output.has_entry(recording) || std::ranges::any_of(recording_side_file_suffixes, [&](std::string_view suffix) {
        return output.has_entry(recording + std::string(suffix));
    });
}

// The name in the output folder of the take's file of that suffix.
std::string named_file(std::string const& recording, std::string_view suffix)
{
    return recording + std::string(suffix);
}

// The made file of that suffix, as a path through the work folder held.
fs::path made_side_file(platform::OwnFolder const& work, std::string_view suffix)
{
    return work.held_path(made_file_name(suffix));
}

std::optional<platform::FileIdentity> identity_recorded(PlacingRecord const& record, std::string_view suffix)
{
    for (auto const& file : record.files) {
        if (file.suffix == suffix)
            return file.identity;
    }
    return std::nullopt;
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
Result<void> write_cursor_side_file(platform::OwnFolder const& work, CursorTrack const& track)
{
    VIMLO_TRY(work.remove(made_file_name(cursor_side_file_suffix)));
    return platform::write_new_file(made_side_file(work, cursor_side_file_suffix), cursor_text(track));
}

// The holder folders a take of this work folder may have put into the output folder: the one
// its record names (made when the folder had another device number, on a disk mounted again)
// and the one named after the folder as it is now, each only when it is the user's own. Copies
// only: what they copy is in the work folder or under its name.
void remove_holders(platform::OwnFolder const& work, platform::OwnFolder const& output, std::string const& recorded)
{
    if (!recorded.empty())
        remove_holder_folder(output, recorded);
    if (auto const identity = work.identity(); identity.is_ok())
        remove_holder_folder(output, holder_folder_name(identity.value()));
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
    // A source that does not reach the disk costs only a take made again after a power cut
    // that comes before this one is on the disk; the take made now of what the system holds
    // is still whole, and is what the user keeps.
    (void)flush_take_sources(work);
    // Made through the folder held, by ffmpeg too: its children are handed the folder itself.
    auto made = VIMLO_TRY(
        make_recording_in_work_folder(pieces.screen_segments, pieces.webcam_segments, pieces.sounds, work.held_path()));
    MadeTake take { {}, {}, made.facts, {}, {} };
    if (made.webcam.is_error()) {
        leave(take, webcam_side_file_suffix, made.webcam.release_error());
    } else if (work.has_entry(made_file_name(webcam_side_file_suffix))) {
        if (auto identity = identity_in_work_folder(work, webcam_side_file_suffix); identity.is_error())
            leave(take, webcam_side_file_suffix, identity.release_error());
        else
            take.files.push_back({ std::string(webcam_side_file_suffix), identity.value() });
    }
    // Read while the recording is still in the work folder: the recovery's track takes its
    // frames' size.
    if (auto const track = cursor(made.path); track && has_content(*track)) {
        auto written = write_cursor_side_file(work, *track);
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
// there (the work folder, or the holder beside the output folder's files). Every name is given
// and taken through the output folder's descriptor.
class Naming {
public:
    Naming(WorkFolder const& work, platform::OwnFolder const& output, MadeTake& take, std::string wanted)
        : m_work(work)
        , m_output(output)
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
            file.folder = m_holder ? &*m_holder : &m_work.folder;
    }

    // Side files that an earlier try of this take named beside the name wanted, as its record
    // says. They stay under those names, whatever becomes of the recording: nothing that has a
    // name in the output folder is moved on a record's word. The recording takes the name wanted
    // when that name is free but for them (they are then its own, beside it); under another name
    // it goes with what still waits, and without them.
    void named_already(std::vector<PlacedFile> named) { m_named_before = std::move(named); }

    // The made files ready to take their names, the side files first and the recording last:
    // each itself, or a whole copy in the holder when the output folder is on another disk.
    [[nodiscard]] Result<void> make_files_ready(Crossing crossing)
    {
        m_crossing = crossing;
        m_ready.clear();
        if (crossing == Crossing::Copy && !m_holder)
            m_holder = VIMLO_TRY(make_holder_folder(m_output, m_work.folder));
        auto const* holder = m_holder ? &*m_holder : nullptr;
        for (auto const& file : std::vector<PlacedFile>(m_take.files)) {
            auto ready = make_ready(file.suffix, m_work.folder, made_file_name(file.suffix), crossing, holder);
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
                auto const candidate = number == 1 ? m_wanted : numbered_path(m_wanted, number).native();
                if (number == 1 ? !free_but_for_named_already(candidate) : name_taken(m_output, candidate))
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
    fs::path recording_path(std::string const& name) const { return m_output.path() / name; }

    std::string holder_name() const { return m_holder ? m_holder->path().filename().string() : std::string(); }

    bool is_named_already(std::string_view suffix) const
    {
        return std::ranges::any_of(m_named_before, [&](PlacedFile const& file) { return file.suffix == suffix; });
    }

    // Whether the side files named already are beside this candidate: only the name wanted.
    bool beside_named_already(std::string const& candidate) const { return candidate == m_wanted && !m_named_before.empty(); }

    // The name wanted is free when nothing has the recording's own name and each side file's name
    // is free or holds what the record says this take named there.
    bool free_but_for_named_already(std::string const& candidate) const
    {
        if (m_named_before.empty())
            return !name_taken(m_output, candidate);
        if (m_output.has_entry(candidate))
            return false;
        return std::ranges::all_of(recording_side_file_suffixes, [&](std::string_view suffix) {
            auto const name = named_file(candidate, suffix);
            if (!m_output.has_entry(name))
                return true;
            auto const named = std::ranges::find_if(m_named_before, [&](PlacedFile const& file) { return file.suffix == suffix; });
            auto const there = m_output.identity_of(name);
            return named != m_named_before.end() && there.is_ok() && there.value() && *there.value() == named->identity;
        });
    }

    PlacingRecord record_of(PlacingStep step, std::string const& recording, std::vector<ReadyFile const*> const& files) const
    {
        PlacingRecord record { step, recording_path(recording), holder_name(), {}, m_take.left };
        if (beside_named_already(recording))
            record.files = m_named_before;
        for (auto const* file : files)
            record.files.push_back({ file->suffix, file->identity });
        return record;
    }

    // What takes a name under `candidate`: everything waiting, but for the side files that have
    // theirs beside it already.
    std::vector<ReadyFile const*> to_name(std::string const& candidate) const
    {
        std::vector<ReadyFile const*> files;
        for (auto const& file : m_ready) {
            if (!(beside_named_already(candidate) && is_named_already(file.suffix)))
                files.push_back(&file);
        }
        return files;
    }

    // A copy that cannot be made whole leaves nothing in the output folder: what it copies
    // waits in the work folder, and the record (still at its step made) says so.
    AppError give_up_copies(AppError error)
    {
        m_ready.clear();
        if (m_holder) {
            auto const name = holder_name();
            m_holder.reset();
            remove_holder_folder(m_output, name);
        }
        return error;
    }

    // Under `candidate`: the record names it with every file about to go there and reaches the
    // disk, the files take their names (none in the place of an entry), the folder's entries
    // reach the disk, and the record then says the recording is named. A name found taken gives
    // back what this one put there, to try the next. Any failure leaves every name given as it
    // is: the record at its step chosen says whose they are, and a later start carries the
    // placing on from there, so that a file that has its name is never lost for a failure after
    // it (the recording's only copy may be the one under its name).
    [[nodiscard]] Result<Tried> try_name(std::string const& candidate)
    {
        m_candidate = candidate;
        m_named.clear();
        auto const files = to_name(candidate);
        auto chosen = write_placing_record(m_work.folder, record_of(PlacingStep::Chosen, candidate, files));
        if (chosen.in_place.is_error())
            return chosen.in_place.release_error();
        if (chosen.on_disk.is_error())
            return chosen.on_disk.release_error();

        for (auto const* file : files) {
            auto given = give_name(*file, m_output, named_file(candidate, file->suffix));
            if (given.is_error()) {
                if (m_crossing == Crossing::Rename && given.error() == AppError::io(std::errc::cross_device_link)) {
                    VIMLO_TRY(give_all_back());
                    return Tried::NeedsCopies;
                }
                if (file->suffix.empty() || child_run_deadline_passed())
                    return given.release_error();
                leave(m_take, file->suffix, given.release_error()); // it stays where it waits
                continue;
            }
            if (!given.value()) {
                VIMLO_TRY(give_all_back());
                return Tried::Taken;
            }
            m_named.push_back(file);
        }
        VIMLO_TRY(m_output.flush());

        auto named = write_placing_record(m_work.folder, record_of(PlacingStep::Named, candidate, m_named));
        VIMLO_TRY(std::move(named.in_place));
        // In place but perhaps not on the disk: after a power cut the record may read as either
        // step, so nothing of the work folder may go now.
        m_record_on_disk = std::move(named.on_disk);
        return Tried::Named;
    }

    // Every name this try gave is given back, the last first, to try another name: each file by
    // the identity this placing holds of it, never by a record's word. The first that cannot be
    // stops it, and it and those before it stay named in the record for a later start.
    [[nodiscard]] Result<void> give_all_back()
    {
        while (!m_named.empty()) {
            auto const& file = *m_named.back();
            VIMLO_TRY(take_name_back(file, m_output, named_file(m_candidate, file.suffix)));
            m_named.pop_back();
        }
        return {};
    }

    // The work folder after its take was named: with every side file in place it goes, record
    // last; with some left it keeps what they are made of. Nothing goes while the record naming
    // the recording may not be on the disk.
    PlacedTake settle()
    {
        auto const path = recording_path(m_candidate);
        auto const facts = m_take.facts ? *m_take.facts : probe_media_facts(m_output.held_path(m_candidate));
        if (m_record_on_disk.is_error())
            return { path, facts, not_on_disk(m_record_on_disk.error()), false };
        auto const holder = holder_name();
        m_holder.reset();
        remove_holders(m_work.folder, m_output, holder); // what still waits there repeats the work folder
        if (m_take.left.empty())
            return { path, facts, {}, remove_work_folder(m_work) };
        keep_only_what_is_left(m_work.folder, m_take.left);
        return { path, facts, failure_of_left(m_take), false };
    }

    WorkFolder const& m_work;
    platform::OwnFolder const& m_output;
    MadeTake& m_take;
    std::string m_wanted;
    Crossing m_crossing { Crossing::Rename };
    std::optional<platform::OwnFolder> m_holder;
    std::vector<ReadyFile> m_ready;
    std::vector<PlacedFile> m_named_before; // beside m_wanted, by the record's word
    std::string m_candidate;
    std::vector<ReadyFile const*> m_named; // of m_ready, under a name of m_candidate
    Result<void> m_record_on_disk;
};

// From the commit point on: the made take is recorded as made, and from then on it only goes
// forward to a name, here or at a later start. `named_already` as Naming::named_already.
Result<PlacedTake> place_made_take(WorkFolder const& work, platform::OwnFolder const& output, MadeTake take,
    std::string const& wanted, std::vector<PlacedFile> named_already = {})
{
    auto const crossing = VIMLO_TRY(crossing_between(work.folder, output));
    PlacingRecord made { PlacingStep::Made, output.path() / wanted, {}, take.files, take.left };
    if (crossing == Crossing::Copy)
        made.holder = holder_folder_name(VIMLO_TRY(work.folder.identity()));
    auto recorded = write_placing_record(work.folder, made);
    if (recorded.in_place.is_error())
        return recorded.in_place.release_error(); // no record: a later start makes the take again
    if (recorded.on_disk.is_error())
        return recorded.on_disk.release_error();
    Naming naming(work, output, take, wanted);
    naming.named_already(std::move(named_already));
    VIMLO_TRY(naming.make_files_ready(crossing));
    return naming.name_and_settle();
}

Result<PlacedTake> make_and_place(TakePieces const& pieces, WorkFolder const& work, fs::path const& wanted,
    std::function<std::optional<CursorTrack>(fs::path const& made)> const& cursor)
{
    auto const output = VIMLO_TRY(platform::OwnFolder::hold(wanted.parent_path()));
    return place_made_take(work, output, VIMLO_TRY(make_take(pieces, work.folder, cursor)), wanted.filename());
}

// --- a start meeting an earlier placing -----------------------------------------------------

enum class RecordingState {
    Ours,       // the file the record names is under its name
    Gone,       // nothing, or another file, under its name
    OutOfReach, // the name cannot be looked at now: it may come back
};

RecordingState state_of(platform::OwnFolder const& output, std::string const& recording,
    std::optional<platform::FileIdentity> const& ours)
{
    auto const there = output.identity_of(recording);
    if (there.is_error())
        return RecordingState::OutOfReach;
    if (there.value() && ours && *there.value() == *ours)
        return RecordingState::Ours;
    return RecordingState::Gone;
}

// Whether the made cursor side file of the work folder reads whole; a link, anything else than
// a regular file or one past the bound does not.
bool parses_as_cursor_data(platform::OwnFolder const& work)
{
    auto const text = work.read_file(made_file_name(cursor_side_file_suffix), cursor_side_file_most_bytes, platform::Owner::ThisUser);
    return text.is_ok() && nlohmann::json::parse(text.value(), nullptr, false).is_object();
}

// A side file left to do, made in the work folder from what it keeps and flushed there; false
// when nothing is left to make it of. One an earlier try made there may have been cut short by a
// kill or a power cut: a webcam side file is made again whenever its segments are there, and a
// cursor side file is kept only when it reads whole (the stop's, from every sample it took, holds
// more than the journal), else written again from the journal. `recording` is the recording as
// the output folder held reaches it.
Result<bool> make_left_side_file(platform::OwnFolder const& work, std::string_view suffix, fs::path const& recording)
{
    auto const made = made_side_file(work, suffix);
    if (suffix == webcam_side_file_suffix) {
        if (auto const segments = segment_files_in(work, "cam-"); !segments.empty())
            VIMLO_TRY(make_webcam_side_file(segments, recording_made_in(work.held_path())));
        auto const regular = work.identity_of(made_file_name(suffix));
        if (regular.is_error() || !regular.value() || !is_usable_output(made))
            return false;
        VIMLO_TRY(platform::flush_file_to_disk(made));
    } else if (!parses_as_cursor_data(work)) {
        auto const track = cursor_track_of(work.held_path(), recording);
        if (!track || !has_content(*track))
            return false;
        VIMLO_TRY(write_cursor_side_file(work, *track));
    } else {
        VIMLO_TRY(platform::flush_file_to_disk(made)); // read whole, perhaps not yet on the disk
    }
    return true;
}

// The work folder of a take that is done with goes, its record last; a folder that keeps a file
// it could not remove keeps its record too (at its step named), so that a later start only
// removes what is left and never makes the take again.
AbandonedTake finish_removing(WorkFolder const& work)
{
    using Outcome = AbandonedTake::Outcome;
    if (remove_work_folder(work))
        return { Outcome::Finished, std::nullopt };
    return { Outcome::Kept, std::nullopt };
}

// A take whose recording was named, as the record on the disk says: the side files left to do
// are put beside it while it is there, never in the place of one it has, and the folder goes. A
// recording that is gone (deleted or renamed by its owner) gets nothing more, and its folder goes
// too; a side file that took its name before it went stays, as every name given does.
AbandonedTake finish_named_take(WorkFolder const& work, platform::OwnFolder const& output, PlacingRecord record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const recording = record.recording.filename().string();
    auto const ours = identity_recorded(record, "");
    auto const gone = [&] {
        remove_holders(work.folder, output, record.holder);
        return finish_removing(work);
    };
    switch (state_of(output, recording, ours)) {
    case RecordingState::OutOfReach:
        return { Outcome::Kept, std::nullopt };
    case RecordingState::Gone:
        return gone();
    case RecordingState::Ours:
        break;
    }
    auto const crossing = crossing_between(work.folder, output);
    if (crossing.is_error())
        return { Outcome::Kept, std::nullopt };
    std::optional<platform::OwnFolder> holder;
    if (crossing.value() == Crossing::Copy) {
        auto made = make_holder_folder(output, work.folder);
        if (made.is_error())
            return { Outcome::Kept, std::nullopt };
        holder = made.release_value();
    }

    std::vector<std::string> still;
    std::vector<ReadyFile> put;
    for (auto const& suffix : record.left) {
        auto const name = named_file(recording, suffix);
        if (output.has_entry(name))
            continue; // put there by a try that a kill cut short, or by its owner
        if (state_of(output, recording, ours) != RecordingState::Ours)
            break;
        auto made = make_left_side_file(work.folder, suffix, output.held_path(recording));
        if (made.is_ok() && !made.value())
            continue;
        auto ready = made.is_ok()
            ? make_ready(suffix, work.folder, made_file_name(suffix), crossing.value(), holder ? &*holder : nullptr)
            : Result<ReadyFile>(made.release_error());
        // Deleted or renamed while it was made: it gets nothing more.
        if (state_of(output, recording, ours) != RecordingState::Ours)
            break;
        auto given = ready.is_ok() ? give_name(ready.value(), output, name) : Result<bool>(ready.error());
        if (given.is_error())
            still.push_back(suffix);
        else if (given.value())
            put.push_back(ready.release_value());
    }
    if (state_of(output, recording, ours) != RecordingState::Ours) {
        // Deleted or renamed while its side files were made: what took a name before it went
        // stays under it, as every name given does.
        holder.reset();
        return gone();
    }
    for (auto const& file : put)
        record.files.push_back({ file.suffix, file.identity });
    record.left = still;
    // Names whose entries may not be on the disk keep everything as it is, the record saying
    // they were given: a later start finds them in place, or makes them again.
    bool const names_on_disk = put.empty() || output.flush().is_ok();
    holder.reset();
    if (names_on_disk) {
        remove_holders(work.folder, output, record.holder);
        if (still.empty())
            return finish_removing(work);
        record.holder.clear();
    }
    // When this does not reach the disk the record before it stays, whose side files a later
    // start then finds in place.
    (void)write_placing_record(work.folder, record);
    if (names_on_disk)
        keep_only_what_is_left(work.folder, still);
    return { Outcome::Kept, std::nullopt };
}

// The record `record` on the disk before the folder it is in loses anything: a start that then
// meets the folder half removed reads it, never an earlier step that would make the take again.
AbandonedTake finish_named_take_recorded(WorkFolder const& work, platform::OwnFolder const& output, PlacingRecord record)
{
    auto const written = write_placing_record(work.folder, record);
    if (written.in_place.is_error() || written.on_disk.is_error())
        return { AbandonedTake::Outcome::Kept, std::nullopt };
    return finish_named_take(work, output, std::move(record));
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
Result<Where> where_is(PlacedFile const& file, platform::OwnFolder const& output, std::string const& recording,
    platform::OwnFolder const* waiting_folder, std::optional<ReadyFile>& waiting)
{
    auto const there = VIMLO_TRY(output.identity_of(named_file(recording, file.suffix)));
    if (there && *there == file.identity)
        return Where::Named;
    if (waiting_folder)
        waiting = VIMLO_TRY(waiting_in(*waiting_folder, file));
    return waiting ? Where::Waiting : Where::Nowhere;
}

// A placing whose record says its take is made: the made files are found in the work folder
// and go on to their names. A made recording that is not there any more (nothing of this program
// removes it) leaves only the take's sources: it is made again. `named_already` as
// Naming::named_already.
std::optional<AbandonedTake> finish_made_take(WorkFolder const& work, platform::OwnFolder const& output,
    PlacingRecord const& record, std::vector<PlacedFile> named_already = {})
{
    using Outcome = AbandonedTake::Outcome;
    // Copies an earlier try left in a holder go; they are made again from the work folder.
    remove_holders(work.folder, output, record.holder);
    MadeTake take { {}, record.left, std::nullopt, {}, {} };
    for (auto const& file : record.files) {
        auto const found = waiting_in(work.folder, file);
        if (found.is_error())
            return AbandonedTake { Outcome::Kept, std::nullopt };
        if (found.value())
            take.files.push_back({ file.suffix, found.value()->identity });
        else if (file.suffix.empty())
            return std::nullopt;
        else if (std::ranges::find(take.left, file.suffix) == take.left.end())
            take.left.push_back(file.suffix);
    }
    auto placed = place_made_take(work, output, std::move(take), record.recording.filename(), std::move(named_already));
    if (placed.is_error())
        return AbandonedTake { Outcome::Kept, std::nullopt };
    return AbandonedTake { Outcome::Placed, placed.release_value() };
}

// A placing across disks whose holder folder is gone while the output folder is there (removed
// by a cleaner, or its entry lost in a power cut): its copies went with it, and the take is
// named again from the made files in the work folder, as from its step made. Copies of side
// files that took their names already stay under them: the recording takes its chosen name
// beside them when that name is free but for them.
std::optional<AbandonedTake> name_again_without_holder(WorkFolder const& work, platform::OwnFolder const& output,
    PlacingRecord const& record, std::vector<PlacedFile> named_sides)
{
    PlacingRecord made { PlacingStep::Made, record.recording, record.holder, record.files, record.left };
    auto const written = write_placing_record(work.folder, made);
    if (written.in_place.is_error() || written.on_disk.is_error())
        return AbandonedTake { AbandonedTake::Outcome::Kept, std::nullopt };
    return finish_made_take(work, output, made, std::move(named_sides));
}

// A placing cut short after its name was chosen: each file is found where it is. A recording
// still waiting takes its name now (the chosen one when it is free but for the side files named
// beside it already, else the next free one, with what still waits); one under its name was
// named, and only its side files are left to do; one that is nowhere was named and then removed
// or renamed by its owner, and stays as they left it. A side file under its name stays there in
// every case: the record's word that it is this take's proves nothing.
std::optional<AbandonedTake> finish_chosen_take(WorkFolder const& work, platform::OwnFolder const& output,
    PlacingRecord const& record)
{
    using Outcome = AbandonedTake::Outcome;
    auto const kept = AbandonedTake { Outcome::Kept, std::nullopt };
    auto const recording_name = record.recording.filename().string();
    // The files wait where the record says: in the holder when it names one (the work folder
    // then keeps only what they copy), else in the work folder. A holder of another user's is
    // none of this take's, and nothing is done with it.
    std::optional<platform::OwnFolder> holder;
    if (!record.holder.empty()) {
        auto opened = output.open_folder(record.holder);
        if (opened.is_error())
            return kept;
        if (opened.value()) {
            auto const theirs = opened.value()->is_this_users();
            if (theirs.is_error() || !theirs.value())
                return kept;
        }
        holder = std::move(opened.value());
    }
    bool const holder_gone = !record.holder.empty() && !holder;
    auto const* waiting_folder = record.holder.empty() ? &work.folder : holder ? &*holder : nullptr;

    MadeTake take { {}, record.left, std::nullopt, {}, {} };
    std::vector<ReadyFile> waiting;
    std::vector<PlacedFile> named_sides;
    std::vector<std::string> nowhere_sides;
    std::optional<Where> recording;
    for (auto const& file : record.files) {
        std::optional<ReadyFile> found;
        auto const where = where_is(file, output, recording_name, waiting_folder, found);
        if (where.is_error())
            return kept;
        if (file.suffix.empty())
            recording = where.value();
        if (where.value() == Where::Waiting) {
            take.files.push_back({ file.suffix, found->identity });
            waiting.push_back(std::move(*found));
        } else if (where.value() == Where::Named && !file.suffix.empty()) {
            named_sides.push_back(file);
        } else if (where.value() == Where::Nowhere && !file.suffix.empty()) {
            nowhere_sides.push_back(file.suffix);
        }
    }

    if (recording == Where::Named) {
        // Its renames reach the disk before the folder that could make them again goes.
        if (output.flush().is_error())
            return kept;
        PlacingRecord named { PlacingStep::Named, record.recording, record.holder, named_sides, record.left };
        named.files.push_back({ "", *identity_recorded(record, "") });
        for (auto const& file : waiting)
            named.left.push_back(file.suffix);
        // Copies that went with their holder are made again from what they copied.
        if (holder_gone)
            named.left.insert(named.left.end(), nowhere_sides.begin(), nowhere_sides.end());
        holder.reset();
        return finish_named_take_recorded(work, output, std::move(named));
    }
    if (holder_gone)
        return name_again_without_holder(work, output, record, named_sides);
    if (recording != Where::Waiting) {
        // Named and then removed or renamed by its owner: the folder goes, and the record first
        // says so, so that nothing left of it is ever made again.
        PlacingRecord named { PlacingStep::Named, record.recording, record.holder, {}, {} };
        if (auto const ours = identity_recorded(record, ""))
            named.files.push_back({ "", *ours });
        holder.reset();
        return finish_named_take_recorded(work, output, std::move(named));
    }

    // What waits takes its names together, the side files before the recording.
    std::ranges::stable_partition(waiting, [](ReadyFile const& file) { return !file.suffix.empty(); });
    std::ranges::stable_partition(take.files, [](PlacedFile const& file) { return !file.suffix.empty(); });
    Naming naming(work, output, take, recording_name);
    naming.wait_as_found(std::move(waiting), holder ? Crossing::Copy : Crossing::Rename, std::move(holder));
    naming.named_already(std::move(named_sides));
    auto placed = naming.name_and_settle();
    if (placed.is_error())
        return kept;
    return AbandonedTake { Outcome::Placed, placed.release_value() };
}

// The recording a record (or an older build's marker) names, as one of the program's own places
// names it; none when it names anything else. The work folder is in a folder that others may
// write (a shared, synced or removable output folder), so its record is believed only where it
// names a recording of the program's own form in the folder that holds the work folder or in the
// output folder: a record put there by anyone else can then neither write, nor name, nor remove
// a file anywhere else. The folder that matches is named as the program knows it, never as the
// record writes it.
std::optional<fs::path> own_place_of(fs::path const& named, WorkFolder const& work, fs::path const& output_folder)
{
    auto const name = named.filename().string();
    if (!is_own_recording_name(name))
        return std::nullopt;
    auto const folder = named.parent_path().lexically_normal();
    auto const places = { work.parent.path(), output_folder };
    for (auto const& place : places) {
        if (!place.empty() && place.lexically_normal() == folder)
            return place / name;
    }
    // Written another way (through a link of the user's): the same folder by its identity.
    auto const theirs = platform::folder_identity(folder);
    if (theirs.is_error())
        return std::nullopt;
    for (auto const& place : places) {
        if (place.empty())
            continue;
        auto const ours = platform::folder_identity(place);
        if (ours.is_ok() && ours.value() == theirs.value())
            return place / name;
    }
    return std::nullopt;
}

// The output folder that `recording` (as own_place_of names it) takes its name in, held: the
// folder that holds the work folder, already held, or the output folder of the settings, held now.
class RecordingFolder {
public:
    [[nodiscard]] static Result<RecordingFolder> of(fs::path const& recording, WorkFolder const& work)
    {
        if (recording.parent_path() == work.parent.path())
            return RecordingFolder(work.parent, std::nullopt);
        return RecordingFolder(work.parent, VIMLO_TRY(platform::OwnFolder::hold(recording.parent_path())));
    }

    platform::OwnFolder const& folder() const { return m_held_here ? *m_held_here : m_work_parent; }

private:
    RecordingFolder(platform::OwnFolder const& work_parent, std::optional<platform::OwnFolder> held_here)
        : m_work_parent(work_parent)
        , m_held_here(std::move(held_here))
    {
    }

    platform::OwnFolder const& m_work_parent;
    std::optional<platform::OwnFolder> m_held_here;
};

// An older build's marker said only which name was chosen. Its recording was made in the work
// folder before the marker was written and left it only to take that name: while it is still
// there the take is made again (nothing beside that name is touched, as nothing tells whose it
// is); once it has gone the take was placed, and only its side files are left to do. A marker
// that names no place of the program's own, or cannot be read, is not acted on.
std::optional<AbandonedTake> finish_older_marker(WorkFolder const& work, fs::path const& output_folder)
{
    auto const kept = AbandonedTake { AbandonedTake::Outcome::Kept, std::nullopt };
    auto const marked = older_placed_recording_of(work.folder);
    if (marked.is_error())
        return kept; // never guessed: a later start may read it
    if (!marked.value())
        return std::nullopt;
    if (work.folder.has_entry(made_file_name(""))) {
        if (work.folder.remove(older_placed_marker_name).is_error())
            return kept;
        return std::nullopt;
    }
    auto const recording = own_place_of(*marked.value(), work, output_folder);
    if (!recording)
        return kept;
    auto const output = RecordingFolder::of(*recording, work);
    if (output.is_error())
        return kept;
    auto const there = output.value().folder().identity_of(recording->filename().string());
    PlacingRecord record { PlacingStep::Named, *recording, {}, {}, {} };
    if (there.is_ok() && there.value())
        record.files.push_back({ "", *there.value() });
    for (auto const suffix : placed_side_file_suffixes)
        record.left.emplace_back(suffix);
    return finish_named_take_recorded(work, output.value().folder(), std::move(record));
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

Result<PlacedTake> place_stopped_take(TakePieces const& pieces, WorkFolder const& work, fs::path const& wanted,
    std::optional<CursorTrack> const& track)
{
    return make_and_place(pieces, work, wanted, [&track](fs::path const&) { return track; });
}

Result<PlacedTake> place_stopped_take(TakePieces const& pieces, fs::path const& work_folder, fs::path const& wanted,
    std::optional<CursorTrack> const& track)
{
    auto const work = VIMLO_TRY(open_work_folder(work_folder));
    if (!work)
        return AppError::io(std::errc::no_such_file_or_directory);
    return place_stopped_take(pieces, *work, wanted, track);
}

AbandonedTake place_abandoned_take(WorkFolder const& work, fs::path const& output_folder, std::function<fs::path()> const& wanted,
    std::function<TakePieces()> const& pieces)
{
    using Outcome = AbandonedTake::Outcome;
    auto record = read_placing_record(work.folder);
    if (record.is_error())
        return { Outcome::Kept, std::nullopt }; // never guessed: a later start may read it
    if (record.value()) {
        auto const recording = own_place_of(record.value()->recording, work, output_folder);
        if (!recording)
            return { Outcome::Kept, std::nullopt }; // not the program's: nothing is done for it
        record.value()->recording = *recording;
        // Held once for what follows: a disk not mounted may still hold the recording.
        auto const output = RecordingFolder::of(*recording, work);
        if (output.is_error())
            return { Outcome::Kept, std::nullopt };
        auto const& folder = output.value().folder();
        switch (record.value()->step) {
        case PlacingStep::Named:
            return finish_named_take(work, folder, std::move(*record.value()));
        case PlacingStep::Chosen:
            if (auto finished = finish_chosen_take(work, folder, *record.value()))
                return *finished;
            break;
        case PlacingStep::Made:
            if (auto finished = finish_made_take(work, folder, *record.value()))
                return *finished;
            break;
        }
    } else if (auto older = finish_older_marker(work, output_folder)) {
        return *older;
    }

    auto const take = pieces();
    if (take.screen_segments.empty())
        return { Outcome::NotPlaced, std::nullopt };
    auto placed = make_and_place(take, work, wanted(),
        [&work](fs::path const& made) { return cursor_track_of(work.folder.held_path(), made); });
    if (placed.is_error())
        return { child_run_deadline_passed() ? Outcome::Kept : Outcome::NotPlaced, std::nullopt };
    return { Outcome::Placed, placed.release_value() };
}

} // namespace vimlo
