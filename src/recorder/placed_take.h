#pragma once

// Placing a take: its recording and side files are made in its work folder, the side files are
// moved into the output folder ahead of the recording, whose own name comes last, and the work
// folder goes once they are on the disk. From the moment a name is chosen the folder says which
// recording it serves, so that no later start makes that recording a second time nor leaves the
// side files of one cut short; a side file that cannot be put in place keeps what it is made of
// in the folder, and a later start finishes it.

#include "ffmpeg/assemble.h"
#include "lib/result.h"
#include "recorder/cursor_sample.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace vimlo {

inline constexpr std::string_view placed_marker_name = "placed.txt";

// Written into the work folder when the recording's name is chosen, before anything moves to it.
[[nodiscard]] Result<void> remember_placed_recording(std::filesystem::path const& work_folder,
    std::filesystem::path const& recording);

// The recording that the folder's take was placed as, when the folder says so.
[[nodiscard]] std::optional<std::filesystem::path> placed_recording_of(std::filesystem::path const& work_folder);

// The cursor side file's content, as the take's sampler gathered it.
struct CursorTrack {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool nocursor { false };
    InputSamples samples;
};

// The cursor track of the take's journal in the work folder, as the recording `recording` now
// is (its frames' size); none without a journal.
[[nodiscard]] std::optional<CursorTrack> cursor_track_of(std::filesystem::path const& work_folder,
    std::filesystem::path const& recording);

// What a take's recording is made of, as its stop or a later start finds it in the work folder.
struct TakePieces {
    std::vector<std::filesystem::path> screen_segments; // in recording order
    std::vector<std::filesystem::path> webcam_segments;
    std::vector<std::filesystem::path> sounds; // lined up with the picture, system sound first
};

// A take made into its recording and placed.
struct PlacedTake {
    AssembledRecording made;
    // Why a side file is not in place, said so that the recording is known to be saved; the
    // work folder then keeps only what that side file is made of, for a later start.
    Result<void> side_files;
};

// The take's recording made from its pieces (make_recording_in_work_folder) and placed as
// `wanted`, or under the next free name (place_recording: its webcam side file and the cursor
// side file, from the track that `cursor` gives for the recording made, first, and the
// recording's own name last), the
// work folder naming it from the moment the name is chosen. The recording and its webcam side
// file are flushed to the disk with their folder before any of the work folder goes. With every
// side file in place the work folder goes, its marker last; otherwise it keeps only what they
// are made of (the recording's own media go, so that nothing can make it again). A failure
// before the recording is placed keeps the work folder whole, without a marker.
[[nodiscard]] Result<PlacedTake> place_take(TakePieces const&, std::filesystem::path const& work_folder,
    std::filesystem::path const& wanted,
    std::function<std::optional<CursorTrack>(std::filesystem::path const& recording)> const& cursor);

// Removes the marker: the folder names no recording.
void forget_placed_recording(std::filesystem::path const& work_folder);

// A folder whose marker names `recording` while the recording it made, or the screen segments
// it is made of, are still in it and nothing has that name (the placing was cut short, by a kill
// for instance, or failed): the side files that went ahead of it are removed, and so is the
// marker, so that the take is made again as if it had never been placed; true then. Also true
// when another recording has the name and the recording made here never reached it (another
// program took the name meanwhile): the marker goes and nothing beside that name is touched.
// False for any other folder, which is left as it is.
[[nodiscard]] bool undo_cut_short_placing(std::filesystem::path const& work_folder, std::filesystem::path const& recording);

// A folder that a placed recording left: the side files the recording lacks are made from what
// the folder holds (the webcam side file from its segments, the cursor side file from its
// journal), never over a side file the recording has, and only while the recording is there;
// the folder goes, its marker last, once they are in place and on the disk. A recording that is
// gone from a folder that can be read, before or while this runs, is done with: nothing is left
// beside its name, and its folder goes.
[[nodiscard]] Result<void> finish_left_side_files(std::filesystem::path const& work_folder,
    std::filesystem::path const& recording);

} // namespace vimlo
