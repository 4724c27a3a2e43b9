#include "recorder/recovery.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/media_content.h"
#include "ffmpeg/quiet_run.h"
#include "lib/stamped_path.h"
#include "platform/file_io.h"
#include "platform/own_folder.h"
#include "platform/process.h"
#include "platform/regular_file.h"
#include "recorder/cursor_journal.h"
#include "recorder/output_files.h"
#include "recorder/placing_record.h"
#include "recorder/screen_capture.h"
#include "recorder/session_folder.h"
#include "recorder/sound_alignment.h"
#include "recorder/sound_journal.h"
#include "recorder/take_placing.h"
#include "recorder/take_work_folder.h"
#include "recorder/wav_header.h"
#include "recorder/work_folder_registry.h"
#include "settings/folders.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view starting_folder_prefix = ".vimlo-starting-";

// How much of a capture log is read: only its start says when the first frame was grabbed (the
// input's lines, which ffmpeg writes before anything else but a few warnings), while the
// warnings of a take of hours may make the whole log long.
constexpr std::size_t capture_log_start_bytes = 64 * 1024;

// The sound files that hold samples, system sound first, with their sizes set to what they
// hold (a writer that died never wrote them) and their stretches as the take's journal gives
// them: none when it has none, and the file is then mixed as it lies. Each is named through the
// work folder held.
std::vector<CapturedSound> sounds_in(platform::OwnFolder const& folder)
{
    std::vector<CapturedSound> sounds;
    for (char const* name : { "system.wav", "mic.wav" }) {
        // A link is not the session's sound: it is neither read into the take nor repaired.
        auto const identity = folder.identity_of(name);
        if (identity.is_error() || !identity.value())
            continue;
        auto const path = folder.held_path(name);
        if (identity.value()->size_bytes > wav_header_size && repair_wav_sizes(path))
            sounds.push_back({ path, read_sound_journal(path).value_or(SoundStretches {}) });
    }
    return sounds;
}

// Each screen segment (named through the work folder held) and when its first frame was
// grabbed, as the start of its capture log says: the stop reads the same line of the same log
// while the segment starts. A log that is not there or cannot be read as one (a link, anything
// else than a regular file, another user's) leaves it unknown.
std::vector<ScreenSegmentStart> segment_starts_of(platform::OwnFolder const& work, std::vector<fs::path> const& segments)
{
    std::vector<ScreenSegmentStart> starts;
    for (auto const& segment : segments) {
        auto log_name = segment.filename();
        log_name.replace_extension("log");
        std::optional<std::chrono::system_clock::time_point> first_frame;
        if (auto const log = work.open_file(log_name.string(), platform::Owner::ThisUser); log.is_ok()) {
            if (auto const start = log.value().read_at(0, capture_log_start_bytes); start.is_ok())
                first_frame = first_frame_in_capture_log(start.value());
        }
        starts.push_back({ segment, first_frame });
    }
    return starts;
}

// A capture child of a session that has just died may still be finishing its segment; it is
// given a few seconds before the folder is left for a later start.
bool writers_have_finished(fs::path const& folder, RecoveryPlaces const& places)
{
    using namespace std::chrono_literals;
    auto const deadline = std::chrono::steady_clock::now() + 5s;
    while (platform::any_process_has_files_open_in(folder)) {
        if (std::chrono::steady_clock::now() >= deadline || (places.stop_requested && places.stop_requested()))
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

bool is_work_folder_name(std::string_view name)
{
    return name.starts_with(session_folder_prefix) || name.starts_with(starting_folder_prefix);
}

// Files a session keeps beside its media that hold nothing recorded by themselves.
bool is_helper_file(std::string_view name)
{
    return name == "session.lock" || name == cursor_journal_name || name == older_placed_marker_name || name.ends_with(".log")
        || name.ends_with(".concat.txt") || name.ends_with(".stretches.jsonl");
}

// Whether ffmpeg has shown that the file `name` of the folder holds nothing recorded: no frame
// of a video, no moment of a sound file. Anything it could not read, anything else than a
// regular file (a link, a folder) or any file of a kind the session does not write, counts as
// holding something.
bool shown_to_hold_nothing(platform::OwnFolder const& folder, std::string const& name)
{
    auto const regular = folder.identity_of(name);
    if (regular.is_error() || !regular.value())
        return false;
    if (is_helper_file(name))
        return true;
    std::optional<StreamKind> kind;
    if (name.ends_with(".mp4"))
        kind = StreamKind::Video;
    else if (name.ends_with(".wav"))
        kind = StreamKind::Audio;
    if (!kind)
        return false;
    auto const path = folder.held_path(name);
    if (*kind == StreamKind::Audio)
        (void)repair_wav_sizes(path); // so that ffmpeg sees the samples a dead writer left uncounted
    auto const found = ffmpeg_finds_content(path, *kind);
    return found.is_ok() && !found.value();
}

bool shown_to_hold_nothing(platform::OwnFolder const& folder)
{
    auto const names = folder.names();
    return names.is_ok()
        && std::ranges::all_of(names.value(), [&](std::string const& name) { return shown_to_hold_nothing(folder, name); });
}

// Named from the folder's stamp, as the recording of its stop would have been; the placing takes
// the next free name when that one is taken. A folder whose name gives no name of the program's
// own form (put there by another program) is named from the time now, so that the record its
// placing writes names what a later start believes.
std::string recording_name_for(std::string const& folder_name)
{
    if (folder_name.starts_with(session_folder_prefix)) {
        auto from_stamp = "vimlo-" + folder_name.substr(session_folder_prefix.size()) + ".mp4";
        if (is_own_recording_name(from_stamp))
            return from_stamp;
    }
    return "vimlo-" + local_time_stamp() + ".mp4";
}

struct FolderOutcome {
    std::optional<fs::path> made; // the recording made of it
    bool done { false };          // the folder is gone, and with it what its entries name
};

FolderOutcome recover_folder(fs::path const& path, RecoveryPlaces const& places)
{
    // Opened once: from here on every file of it is reached through this folder, whatever
    // becomes of its path meanwhile.
    auto const opened = open_work_folder(path);
    if (opened.is_error() || !opened.value())
        return {}; // out of reach now, or gone since it was listed
    auto const& work = *opened.value();
    // As a version-control tool refuses a repository of another user's: a folder that the user
    // did not make is not theirs to finish, nor to remove.
    auto const ours = work.folder.is_this_users();
    if (ours.is_error())
        return {};
    if (!ours.value()) {
        spdlog::warn("A work folder of another user's is left as it is: {}", path.string());
        return {};
    }
    auto const lock = take_abandoned_folder(work.folder);
    if (!lock || !writers_have_finished(path, places))
        return {}; // a live session's

    auto const& name = work.name;
    auto const output = places.output_dir();
    auto const wanted = [&] {
        std::error_code error;
        fs::create_directories(output, error);
        return output / recording_name_for(name);
    };
    auto const pieces = [&]() -> TakePieces {
        if (!name.starts_with(session_folder_prefix))
            return {};
        auto const segments = segment_files_in(work.folder, "seg-");
        if (segments.empty())
            return {};
        return { segments, segment_files_in(work.folder, "cam-"),
            sounds_in_step_with_picture(sounds_in(work.folder), segment_starts_of(work.folder, segments)) };
    };
    auto const taken = place_abandoned_take(work, output, wanted, pieces);
    switch (taken.outcome) {
    case AbandonedTake::Outcome::Placed:
        return { taken.placed->path, taken.placed->side_files.is_ok() && taken.placed->work_folder_gone };
    case AbandonedTake::Outcome::Finished:
        return { std::nullopt, true };
    case AbandonedTake::Outcome::Kept:
        return {};
    case AbandonedTake::Outcome::NotPlaced:
        break;
    }
    if (!shown_to_hold_nothing(work.folder))
        return {};
    return { std::nullopt, remove_work_folder(work) };
}

struct Candidate {
    fs::path folder;
    std::vector<fs::path> entries; // the registry's entries that name it
};

void add_candidate(std::map<fs::path, Candidate>& candidates, fs::path const& folder, std::optional<fs::path> entry)
{
    std::error_code error;
    // One folder reached by two names (a link to the output folder) is taken once.
    auto key = fs::canonical(folder, error);
    if (error)
        key = folder;
    auto& candidate = candidates[key];
    if (candidate.folder.empty())
        candidate.folder = folder;
    if (entry)
        candidate.entries.push_back(std::move(*entry));
}

bool is_real_folder(fs::path const& path)
{
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory;
}

// Whether what an entry names is certainly not one of our folders now: nothing there in a
// folder that can be read, or something else than a folder. A folder that cannot be reached
// (its disk not mounted, no permission) may come back.
bool certainly_no_work_folder(fs::path const& path)
{
    std::error_code error;
    auto const status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found)
        return fs::is_directory(path.parent_path(), error);
    return !error && status.type() != fs::file_type::directory;
}

} // namespace

namespace {

// The work folders of the places in the order their sessions started, as their stamps tell;
// the registry's entries whose folder is gone are removed on the way.
std::vector<Candidate> work_folders_of(RecoveryPlaces const& places)
{
    std::map<fs::path, Candidate> candidates;
    std::error_code error;
    auto const output = fs::absolute(places.output_dir(), error);
    fs::directory_iterator entries(output, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        if (is_work_folder_name(entries->path().filename().native()) && is_real_folder(entries->path()))
            add_candidate(candidates, entries->path(), std::nullopt);
    }
    for (auto& registered : registered_work_folders(places.registry_dir)) {
        if (is_real_folder(registered.folder))
            add_candidate(candidates, registered.folder, registered.entry_file);
        else if (certainly_no_work_folder(registered.folder))
            remove_registry_entry(registered.entry_file); // its folder is gone, or was never one of ours
    }

    std::vector<Candidate> ordered;
    for (auto& [key, candidate] : candidates)
        ordered.push_back(std::move(candidate));
    std::stable_sort(ordered.begin(), ordered.end(),
        [](Candidate const& a, Candidate const& b) { return a.folder.filename() < b.folder.filename(); });
    return ordered;
}

// The work folders of the user's own there are now, and which of them a live session holds. One
// that cannot be looked into counts as held.
std::vector<KnownWorkFolder> known_work_folders(RecoveryPlaces const& places)
{
    std::vector<KnownWorkFolder> known;
    for (auto const& candidate : work_folders_of(places)) {
        auto const opened = platform::OwnFolder::open(candidate.folder);
        if (opened.is_ok() && !opened.value())
            continue; // gone since
        auto const ours = opened.is_ok() ? opened.value()->is_this_users() : Result<bool>(opened.error());
        if (ours.is_ok() && !ours.value())
            continue; // another user's: nothing of theirs is removed, and none of theirs is the user's
        known.push_back({ candidate.folder, ours.is_error() || !take_abandoned_folder(*opened.value()) });
    }
    return known;
}

std::vector<fs::path> recover(std::vector<Candidate> const& candidates, RecoveryPlaces const& places)
{
    std::vector<fs::path> made;
    for (auto const& candidate : candidates) {
        if (places.stop_requested && places.stop_requested())
            break;
        auto const outcome = recover_folder(candidate.folder, places);
        if (outcome.done) {
            for (auto const& entry : candidate.entries)
                remove_registry_entry(entry);
        }
        if (outcome.made) {
            made.push_back(*outcome.made);
            if (places.placed)
                places.placed(*outcome.made);
        }
    }
    return made;
}

void remove_leftovers_unless_stopping(RecoveryPlaces const& places)
{
    if (!(places.stop_requested && places.stop_requested()))
        remove_placing_leftovers(places.output_dir(), [&places] { return known_work_folders(places); });
}

} // namespace

std::vector<fs::path> recover_abandoned_sessions(RecoveryPlaces const& places)
{
    auto made = recover(work_folders_of(places), places);
    remove_leftovers_unless_stopping(places);
    return made;
}

RecoveryPlaces program_recovery_places()
{
    return { .output_dir = [] { return resolve_output_dir(); }, .registry_dir = work_folder_registry_dir() };
}

namespace {

// Process-wide and never destroyed: the pass may still run while the process ends.
struct BackgroundPass {
    std::mutex mutex;
    std::condition_variable ended;
    bool running { false };                  // guarded by mutex
    std::shared_ptr<ChildRunCutoff> cutoff; // guarded by mutex; one for each pass
    std::atomic<bool> stopping { false };
    // Guarded by listener_mutex, which is held while it is told, so that once stop_recovery has
    // taken it away nothing reaches a listener that may be gone.
    std::mutex listener_mutex;
    std::function<void(fs::path const&)> listener;
};

BackgroundPass& background_pass()
{
    static auto* pass = new BackgroundPass;
    return *pass;
}

void finish_pass_before_exit()
{
    background_pass().stopping = true;
    wait_for_recovery();
}

} // namespace

void start_recovery_in_background(std::function<void(fs::path const&)> placed)
{
    auto& pass = background_pass();
    std::shared_ptr<ChildRunCutoff> cutoff;
    {
        std::lock_guard lock(pass.mutex);
        if (pass.running)
            return;
        pass.running = true;
        pass.stopping = false;
        cutoff = pass.cutoff = std::make_shared<ChildRunCutoff>();
    }
    {
        std::lock_guard lock(pass.listener_mutex);
        pass.listener = std::move(placed);
    }
    std::thread([&pass, cutoff] {
        try {
            ChildRunCutoffScope const scope(*cutoff);
            auto places = program_recovery_places();
            places.stop_requested = [&pass] { return pass.stopping.load(); };
            places.placed = [&pass](fs::path const& recording) {
                std::lock_guard lock(pass.listener_mutex);
                if (pass.listener)
                    pass.listener(recording);
            };
            // A clean start has nothing to do.
            auto const candidates = work_folders_of(places);
            if (!candidates.empty()) {
                // What the pass uses exists before the exit's wait is registered, so it is
                // destroyed only after that wait has let the pass end.
                (void)ffmpeg_path();
                std::atexit(finish_pass_before_exit);
                (void)recover(candidates, places);
            }
            remove_leftovers_unless_stopping(places);
        } catch (...) {
            // Whatever stopped this pass, the folders it did not finish stay for the next start.
        }
        std::lock_guard lock(pass.mutex);
        pass.running = false;
        pass.ended.notify_all();
    }).detach();
}

void stop_recovery(std::chrono::steady_clock::time_point deadline)
{
    auto& pass = background_pass();
    {
        std::lock_guard lock(pass.mutex);
        pass.stopping = true;
        if (pass.cutoff)
            pass.cutoff->cut_at(deadline);
    }
    std::lock_guard lock(pass.listener_mutex);
    pass.listener = {};
}

void wait_for_recovery()
{
    auto& pass = background_pass();
    std::unique_lock lock(pass.mutex);
    pass.ended.wait(lock, [&] { return !pass.running; });
}

} // namespace vimlo
