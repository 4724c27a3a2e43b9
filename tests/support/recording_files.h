#pragma once

// What a finished or abandoned recording leaves in the output folder, as the session tests
// look at it.

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace vimlo::test {

// The first stream of `kind` ("video", "audio") in ffprobe's JSON, or null.
nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind);

// The time a take was recorded, as its caller saw it: each stretch from the answer of its start
// or resume to the request of its pause or stop.
class RecordedTime {
public:
    void began(); // the start or resume has answered
    void ended(); // the pause or stop is about to be asked for
    double seconds() const;
    int stretches() const { return m_stretches; }

private:
    std::chrono::steady_clock::time_point m_began {};
    std::chrono::steady_clock::duration m_recorded {};
    int m_stretches { 0 };
};

// The length of the file's video stream in seconds; 0 when it has none or ffprobe names none.
double video_seconds(std::filesystem::path const& recording);

// A take's video holds every frame of the time recorded: each stretch's child grabs its first
// frame before the start answers and goes on until it has read the request to quit, so a file
// shorter than the time recorded, by more than a frame or two, lost frames. It is longer by
// those moments before and after each stretch, well under a second each.
inline constexpr double lost_video_tolerance_s = 0.1;
inline constexpr double extra_video_per_stretch_s = 1.0;
void expect_video_holds_recorded_time(std::filesystem::path const& recording, RecordedTime const&);

// Checks, as gtest expectations, that a recording of the whole 1920 by 1080 test screen with
// sound is H.264 plus AAC and that its video holds the time recorded.
void expect_full_screen_recording_with_sound(std::filesystem::path const& recording, RecordedTime const&);

// The session work folders (".vimlo-session-*") directly inside `output`.
std::vector<std::filesystem::path> session_folders(std::filesystem::path const& output);

// The names of every entry directly inside `folder`, hidden ones too; none when it cannot be read.
std::set<std::string> names_in(std::filesystem::path const& folder);

} // namespace vimlo::test
