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

// Joins the usable screen segments, mixes the WAV tracks (system sound first) into the video
// as AAC with the index at the front, and joins the usable webcam segments into the
// recording's ".webcam.mp4" side file. A mix that fails gives a recording without sound; a
// remux that fails gives the video copied to the recording path. The recording is then read
// back, and its facts answered. Nothing in the work folder is removed here, whatever happens:
// without a usable screen segment the answer is the no-video error; a recording that cannot
// be read back is removed, and the answer is the Io error of a folder that cannot be written
// (a full disk), else the failure met on the way, else the no-video error.
[[nodiscard]] Result<MediaFacts> assemble_recording(std::vector<std::filesystem::path> const& screen_segments,
    std::vector<std::filesystem::path> const& webcam_segments, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& work_dir, std::filesystem::path const& recording);

// The arguments of the run that mixes the WAV tracks (one or more) into the video, the
// recording cut at the video's length in seconds when known, else at the shorter stream.
std::vector<std::string> mix_arguments(std::filesystem::path const& video, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& recording, std::optional<double> video_seconds = std::nullopt);

} // namespace vimlo
