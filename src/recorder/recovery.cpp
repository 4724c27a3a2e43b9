#include "recorder/recovery.h"

#include "ffmpeg/assemble.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_content.h"
#include "ffmpeg/probes.h"
#include "platform/process.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/session_folder.h"
#include "recorder/wav_header.h"
#include "recorder/work_folder_registry.h"
#include "settings/folders.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstdint>
#include <map>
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

// The index N of "{prefix}N.mp4".
std::optional<std::uint64_t> segment_index(std::string_view name, std::string_view prefix)
{
    constexpr std::string_view extension = ".mp4";
    if (!name.starts_with(prefix) || !name.ends_with(extension))
        return std::nullopt;
    auto const digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
        return std::nullopt;
    return std::stoull(std::string(digits));
}

// The folder's "{prefix}N.mp4" files in recording order.
std::vector<fs::path> segments_in(fs::path const& folder, std::string_view prefix)
{
    std::vector<std::pair<std::uint64_t, fs::path>> found;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error)) {
        auto const index = segment_index(entry.path().filename().native(), prefix);
        if (index && entry.is_regular_file(error))
            found.emplace_back(*index, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [index, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

// The sound files that hold samples, system sound first, with their sizes set to what they
// hold: a writer that died never wrote them.
std::vector<fs::path> sound_in(fs::path const& folder)
{
    std::vector<fs::path> wavs;
    for (char const* name : { "system.wav", "mic.wav" }) {
        auto const path = folder / name;
        std::error_code error;
        auto const size = fs::file_size(path, error);
        if (!error && size > wav_header_size && repair_wav_sizes(path))
            wavs.push_back(path);
    }
    return wavs;
}

// A capture child of a session that has just died may still be finishing its segment; it is
// given a few seconds before the folder is left for a later start.
bool writers_have_finished(fs::path const& folder)
{
    using namespace std::chrono_literals;
    auto const deadline = std::chrono::steady_clock::now() + 5s;
    while (platform::any_process_has_files_open_in(folder)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

void remove_folder(fs::path const& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

bool is_work_folder_name(std::string_view name)
{
    return name.starts_with(session_folder_prefix) || name.starts_with(starting_folder_prefix);
}

// Files a session keeps beside its media that hold nothing recorded by themselves.
bool is_helper_file(std::string_view name)
{
    return name == "session.lock" || name == cursor_journal_name || name.ends_with(".log") || name.ends_with(".concat.txt");
}

// Whether ffmpeg has shown that this file of the folder holds nothing recorded: no frame of
// a video, no moment of a sound file. Anything it could not read, or any file of a kind the
// session does not write, counts as holding something.
bool shown_to_hold_nothing(fs::directory_entry const& entry)
{
    std::error_code error;
    if (entry.is_symlink(error) || !entry.is_regular_file(error))
        return false;
    std::string_view const name = entry.path().filename().native();
    if (is_helper_file(name))
        return true;
    std::optional<StreamKind> kind;
    if (name.ends_with(".mp4"))
        kind = StreamKind::Video;
    else if (name.ends_with(".wav"))
        kind = StreamKind::Audio;
    if (!kind)
        return false;
    if (*kind == StreamKind::Audio)
        (void)repair_wav_sizes(entry.path()); // so that ffmpeg sees the samples a dead writer left uncounted
    auto const found = ffmpeg_finds_content(entry.path(), *kind);
    return found.is_ok() && !found.value();
}

bool shown_to_hold_nothing(fs::path const& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return false;
    for (auto const end = fs::directory_iterator(); entries != end; entries.increment(error)) {
        if (error || !shown_to_hold_nothing(*entries))
            return false;
    }
    return !error;
}

// The recovered recording gets the side file its stop would have written, from the take's
// journal, with the size of the file it now is.
void write_cursor_track(fs::path const& folder, fs::path const& recording)
{
    auto const journal = read_cursor_journal(folder);
    if (!journal)
        return;
    auto const size = probe_video_size(recording);
    auto const& samples = journal->samples;
    write_cursor_data(recording, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height),
        journal->header.nocursor, samples.points, samples.clicks, samples.keys);
}

enum class Outcome {
    Made,    // the recording is made and the folder removed
    Removed, // shown to hold nothing, and removed
    Kept,    // left for a later start
};

Outcome recover_folder(fs::path const& folder, RecoveryPlaces const& places, std::vector<fs::path>& made)
{
    auto const lock = take_abandoned_folder(folder);
    if (!lock || !writers_have_finished(folder))
        return Outcome::Kept; // a live session's
    auto const name = folder.filename().string();
    auto const segments = name.starts_with(session_folder_prefix) ? segments_in(folder, "seg-") : std::vector<fs::path> {};
    if (!segments.empty()) {
        auto const output = places.output_dir();
        std::error_code error;
        fs::create_directories(output, error);
        // Named from the folder's stamp; the assembly moves it to the next free name when that
        // one is taken.
        auto const recording = output / ("vimlo-" + name.substr(session_folder_prefix.size()) + ".mp4");
        auto const assembled = assemble_recording(segments, segments_in(folder, "cam-"), sound_in(folder), folder, recording);
        if (assembled.is_ok()) {
            write_cursor_track(folder, assembled.value().path);
            made.push_back(assembled.value().path);
            remove_folder(folder);
            return Outcome::Made;
        }
    }
    if (!shown_to_hold_nothing(folder))
        return Outcome::Kept;
    remove_folder(folder);
    return Outcome::Removed;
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

} // namespace

namespace {

// The work folders of the places in the order their sessions started, as their stamps tell;
// the registry's entries whose folder is gone are removed on the way.
std::vector<Candidate> work_folders_of(RecoveryPlaces const& places)
{
    std::map<fs::path, Candidate> candidates;
    std::error_code error;
    auto const output = fs::absolute(places.output_dir(), error);
    for (auto const& entry : fs::directory_iterator(output, error)) {
        if (is_work_folder_name(entry.path().filename().native()) && is_real_folder(entry.path()))
            add_candidate(candidates, entry.path(), std::nullopt);
    }
    for (auto& registered : registered_work_folders(places.registry_dir)) {
        if (is_real_folder(registered.folder))
            add_candidate(candidates, registered.folder, registered.entry_file);
        else
            remove_registry_entry(registered.entry_file); // its folder is gone, or was never one of ours
    }

    std::vector<Candidate> ordered;
    for (auto& [key, candidate] : candidates)
        ordered.push_back(std::move(candidate));
    std::stable_sort(ordered.begin(), ordered.end(),
        [](Candidate const& a, Candidate const& b) { return a.folder.filename() < b.folder.filename(); });
    return ordered;
}

std::vector<fs::path> recover(std::vector<Candidate> const& candidates, RecoveryPlaces const& places)
{
    std::vector<fs::path> made;
    for (auto const& candidate : candidates) {
        if (places.stop_requested && places.stop_requested())
            break;
        if (recover_folder(candidate.folder, places, made) == Outcome::Kept)
            continue;
        for (auto const& entry : candidate.entries)
            remove_registry_entry(entry);
    }
    return made;
}

} // namespace

std::vector<fs::path> recover_abandoned_sessions(RecoveryPlaces const& places)
{
    return recover(work_folders_of(places), places);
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
    bool running { false }; // guarded by mutex
    std::atomic<bool> stopping { false };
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

void start_recovery_in_background()
{
    auto& pass = background_pass();
    {
        std::lock_guard lock(pass.mutex);
        if (pass.running)
            return;
        pass.running = true;
    }
    std::thread([&pass] {
        try {
            auto places = program_recovery_places();
            places.stop_requested = [&pass] { return pass.stopping.load(); };
            // A clean start has nothing to do and answers the listing at once.
            auto const candidates = work_folders_of(places);
            if (!candidates.empty()) {
                // What the pass uses exists before the exit's wait is registered, so it is
                // destroyed only after that wait has let the pass end.
                (void)ffmpeg_path();
                std::atexit(finish_pass_before_exit);
                (void)recover(candidates, places);
            }
        } catch (...) {
            // Whatever stopped this pass, the folders it did not finish stay for the next start.
        }
        std::lock_guard lock(pass.mutex);
        pass.running = false;
        pass.ended.notify_all();
    }).detach();
}

void wait_for_recovery()
{
    auto& pass = background_pass();
    std::unique_lock lock(pass.mutex);
    pass.ended.wait(lock, [&] { return !pass.running; });
}

} // namespace vimlo
