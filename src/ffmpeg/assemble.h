#pragma once

// Turning the pieces of a stopped recording into the finished recording and its webcam
// side file.

#include "lib/result.h"

#include <filesystem>
#include <string>
#include <vector>

namespace vimlo {

// Joins the usable screen segments, mixes the WAV tracks (system sound first) into the video
// as AAC with the index at the front, and joins the usable webcam segments into the
// recording's ".webcam.mp4" side file. A mix that fails gives a recording without sound; a
// remux that fails gives the video moved, or else copied, to the recording path. Without a
// usable screen segment the work folder is removed and the recording fails.
[[nodiscard]] Result<void> assemble_recording(std::vector<std::filesystem::path> const& screen_segments,
    std::vector<std::filesystem::path> const& webcam_segments, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& work_dir, std::filesystem::path const& recording);

// The arguments of the run that mixes the WAV tracks (one or more) into the video.
std::vector<std::string> mix_arguments(std::filesystem::path const& video, std::vector<std::filesystem::path> const& wavs,
    std::filesystem::path const& recording);

} // namespace vimlo
