#pragma once

// A take whose recording is in the output folder while its work folder may still hold what the
// recording's side files are made of: the webcam side file or its segments, the cursor track.
// From the moment the recording has its name the folder says which recording it served, so
// that no later start makes that recording a second time; a side file that cannot be put in
// place keeps the folder, and a later start finishes it.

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

// Written into the work folder the moment the recording has its name.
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

// The take's recording assembled from its pieces (assemble_recording) and placed as `wanted`,
// or under the next free name, the work folder naming it from the moment it has its name; then
// the cursor side file from the track that `cursor` gives for it. With every side file in place
// the work folder goes; otherwise it keeps only what they are made of (the recording's own media
// go, so that nothing can make it again). A failure before the recording is placed keeps the
// work folder whole.
[[nodiscard]] Result<PlacedTake> place_take(TakePieces const&, std::filesystem::path const& work_folder,
    std::filesystem::path const& wanted,
    std::function<std::optional<CursorTrack>(std::filesystem::path const& recording)> const& cursor);

// A folder that a placed recording left: the side files the recording lacks are made from what
// the folder holds (the webcam side file from its segments, the cursor side file from its
// journal), never over a side file the recording has, and the folder goes once they are in
// place. A recording that is gone from a folder that can be read is done with: its folder goes.
[[nodiscard]] Result<void> finish_left_side_files(std::filesystem::path const& work_folder,
    std::filesystem::path const& recording);

} // namespace vimlo
