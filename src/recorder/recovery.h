#pragma once

// What the program does at start with the work folders that sessions which died (a crash, a
// kill, a power cut) or whose stop failed left behind, in the output folder or wherever the
// registry of work folders says they are.

#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace vimlo {

struct RecoveryPlaces {
    // Searched for work folders, and where the recordings go; asked again for each recording,
    // so that one made after the output folder changed goes to the new folder.
    std::function<std::filesystem::path()> output_dir;
    std::filesystem::path registry_dir; // the entries of the sessions this program started
    // Asked before each folder is begun; the pass ends when it says so. None: never.
    std::function<bool()> stop_requested {};
    // Told each recording made, as soon as it and its side files are in place.
    std::function<void(std::filesystem::path const&)> placed {};
};

// Every work folder of these places that no live session holds is assembled as a stop would
// (its segments, its sound lined up with its picture, its webcam segments, its cursor track)
// into a recording in the output folder named from the folder's stamp, and removed. A folder
// whose placing was cut short or left side files to do is taken on where its record says it
// stood (take_placing.h). A folder is removed without a recording only when a working ffmpeg has
// read every media file in it and found neither a frame nor a moment of sound, and it holds
// nothing else but the session's own helper files; any other folder stays, with its entry, for a
// later start. Entries whose folder is gone are removed; those whose folder cannot be reached
// now stay. Then the output folder loses what killed placings left there and none still needs.
// Answers the recordings made.
std::vector<std::filesystem::path> recover_abandoned_sessions(RecoveryPlaces const&);

// The program's own places: the current output folder and the registry in its settings
// folder.
[[nodiscard]] RecoveryPlaces program_recovery_places();

// Runs recover_abandoned_sessions over the program's own places on a thread of its own and
// answers at once, so that neither the window nor any command waits for it; `placed` is told
// each recording made (on that thread). A process that ends meanwhile finishes the folder in
// hand first (no half-made recording is left) and leaves the others for the next start.
void start_recovery_in_background(std::function<void(std::filesystem::path const&)> placed = {});

// Asks a pass that runs to end: it begins no other folder, and the folder in hand is left
// whole for the next start if it is not finished by `deadline`. `placed` is not told anything
// after this answers.
void stop_recovery(std::chrono::steady_clock::time_point deadline);

// Waits until a pass that start_recovery_in_background began has ended; at once when none runs.
void wait_for_recovery();

} // namespace vimlo
