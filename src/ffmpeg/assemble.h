#pragma once

// Turning the pieces of a stopped recording into the finished recording and its webcam
// side file.

#include "ffmpeg/probes.h"
#include "lib/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// A recording made in its work folder and read back there, not yet placed.
struct MadeRecording {
    std::filesystem::path path; // recording_made_in(work_dir)
    MediaFacts facts;
    // Why there is no webcam side file beside it although usable webcam segments were there.
    Result<void> webcam;
};

// Joins the usable screen segments, mixes the WAV tracks (system sound first) into the video
// as AAC with the index at the front, and joins the usable webcam segments into the
// recording's ".webcam.mp4" side file, all inside the work folder, reads the recording back
// and brings both to the disk there before they take the names that a try before may have
// left (recording_made_in): what an earlier try made is never removed before this one is
// whole. A mix that fails gives a recording without sound; a remux that fails gives the
// video copied. A webcam side file that cannot be made is said in `webcam`. Nothing else in the
// work folder is touched, whatever happens: without a usable screen segment the answer is the
// no-video error; a recording that cannot be read back is removed, and the answer is the Io
// error of a folder that cannot be written (a full disk), else the failure met on the way,
// else the no-video error. A run cut by its thread's ChildRunDeadline fails the whole of it,
// so that the work folder keeps everything for a later one.
[[nodiscard]] Result<MadeRecording> make_recording_in_work_folder(std::vector<std::filesystem::path> const& screen_segments,
    std::vector<std::filesystem::path> const& webcam_segments, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& work_dir);

// Removes what make_recording_in_work_folder made there (the recording and its webcam side
// file), when a placing did not go through.
void remove_made_recording(std::filesystem::path const& work_dir);

// The file the assembly makes the recording in, inside the work folder, before it is placed.
[[nodiscard]] std::filesystem::path recording_made_in(std::filesystem::path const& work_dir);

// The webcam side file of the recording `made` (a path in the work folder), beside it, from
// the usable webcam segments: one is copied, more are joined. Nothing to do without a usable
// segment. A side file that could not be made whole is removed again.
[[nodiscard]] Result<void> make_webcam_side_file(std::vector<std::filesystem::path> const& webcam_segments,
    std::filesystem::path const& made);

// The arguments of the run that mixes the WAV tracks (one or more) into the video, the
// recording cut at the video's length in seconds when known, else at the shorter stream. The
// video is read as MP4 and each track as WAV, and nothing else (media_input.h).
std::vector<std::string> mix_arguments(std::filesystem::path const& video, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& recording, std::optional<double> video_seconds = std::nullopt);

} // namespace vimlo
