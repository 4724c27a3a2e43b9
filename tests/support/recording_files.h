#pragma once

// What a finished or abandoned recording leaves in the output folder, as the session tests
// look at it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vimlo::test {

// The first stream of `kind` ("video", "audio") in ffprobe's JSON, or null.
nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind);

// Checks, as gtest expectations, that a recording of the whole 1920 by 1080 test screen with
// sound is H.264 plus AAC and lasts no longer than its active time. A busy machine grabs fewer
// frames than asked for, so the video can come out shorter than the active time, never longer.
void expect_full_screen_recording_with_sound(std::filesystem::path const& recording, double active_seconds);

// The session work folders (".vimlo-session-*") directly inside `output`.
std::vector<std::filesystem::path> session_folders(std::filesystem::path const& output);

} // namespace vimlo::test
