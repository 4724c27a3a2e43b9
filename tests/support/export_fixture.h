#pragma once

// What the export tests share: a recording like the session makes (a moving picture with a
// tone, its cursor and webcam side files) and an application handle that keeps the events.

#include "app/app_handle.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace vimlo::test {

// An H.264/AAC MP4 of a moving test picture with a 440 Hz tone, a key frame every second, and
// the title in its metadata when one is given.
void make_recording_with_tone(std::filesystem::path const&, double seconds, int width, int height,
    std::string const& title = {});

// An H.264 MP4 of one colour ("0xRRGGBB") at 30 frames a second, a key frame every half second,
// without sound, as one stretch of a recording.
void make_still_video(std::filesystem::path const&, std::string const& colour, double seconds, int width, int height);

// A webcam-like side file: another test picture, without sound.
void make_webcam_side_file(std::filesystem::path const& recording, double seconds);

// A cursor side file beside the recording: the cursor circling over the frame, clicks,
// key presses and the nocursor flag, written as the recorder writes it.
void write_cursor_side_file(std::filesystem::path const& recording, int width, int height, double seconds, bool nocursor);

// The first frame at this time of a video as a PNG.
void extract_frame(std::filesystem::path const& video, double at_seconds, std::filesystem::path const& png);

// One decoded frame as rows of 8-bit red, green and blue.
struct RgbFrame {
    int width { 0 };
    int height { 0 };
    std::string bytes;

    std::array<int, 3> pixel(int x, int y) const;
};

// The first frame at this time of a video of this size, decoded; throws when ffmpeg fails.
RgbFrame extract_frame_rgb(std::filesystem::path const& video, double at_seconds, int width, int height);

// Every frame of a video of this size, decoded as planar 8-bit YUV 4:2:0, in order; throws when
// ffmpeg fails.
std::vector<std::string> decode_frames(std::filesystem::path const& video, int width, int height);

// The peak signal-to-noise ratio in dB of two pictures of 8-bit samples of the same length;
// infinity when they are equal.
double psnr(std::string const& a, std::string const& b);

// The files in the folder that an export makes only for a while (the GIF palette, the ring
// and cursor images, the intermediate render, the output before it is put in place): none may
// stay after an export, whether it succeeded or failed.
std::vector<std::string> export_leftovers(std::filesystem::path const& folder);

// The page's view of one export's progress: from 0 to 100, never going back, reaching the end
// of every pass on the way. A pass's end is itself sent only when it moved the bar by 0.4 or
// more, so the bar must have come within that of each boundary.
void expect_progress_of_passes(std::vector<double> const& progress, int passes);

// An application handle without windows that keeps every event it is asked to send.
class EventLog : public AppHandle {
public:
    WindowOps* window(std::string_view) override { return nullptr; }
    void emit(std::string_view event, nlohmann::json const& payload) override { m_events.emplace_back(std::string(event), payload); }
    Result<void> allow_directory(std::filesystem::path const&, bool) override { return {}; }
    GlobalShortcuts& shortcuts() override;
    // The export never touches the recording state.
    Recorder& recorder() override;

    std::vector<std::pair<std::string, nlohmann::json>> const& events() const { return m_events; }
    // The payloads of "export://progress", in order.
    std::vector<double> progress() const;
    // The payloads as the page receives them, in order.
    std::vector<std::string> progress_texts() const;

private:
    std::vector<std::pair<std::string, nlohmann::json>> m_events;
};

} // namespace vimlo::test
