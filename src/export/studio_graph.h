#pragma once

// The studio render's command: the recording with its overlays as extra inputs and one filter
// graph that draws every effect. The recording and the webcam side file are read as MP4 and
// nothing else (media_input.h). Building it needs only facts gathered beforehand (the frame
// size, the side file, which images were made, whether the recording has sound), so the whole
// command is a pure function of them.

#include "lib/records.h"
#include "export/writer_arguments.h"
#include "ffmpeg/probes.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// A left-button press on the trimmed timeline.
struct ClickEntry {
    float t { 0 };
    std::int32_t x { 0 };
    std::int32_t y { 0 };
};

// A key caption on the trimmed timeline.
struct KeyEntry {
    float t { 0 };
    std::string label;
};

inline constexpr std::size_t max_click_rings = 60;
inline constexpr std::size_t max_key_captions = 80;

// The font of the key captions.
inline constexpr char const* caption_font_path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The clicks of the side file in the trim window, in file order, at most 60.
[[nodiscard]] std::vector<ClickEntry> take_clicks(nlohmann::json const& side_file, float trim_start, float trim_end);

// The key presses of the side file in the trim window, in file order, at most 80.
[[nodiscard]] std::vector<KeyEntry> take_keys(nlohmann::json const& side_file, float trim_start, float trim_end);

// Whether the side file says the video was captured without the system cursor.
[[nodiscard]] bool side_file_nocursor(nlohmann::json const& side_file);

// The still images drawn over the video, each made by its own short run.
[[nodiscard]] Arguments ring_image_arguments(std::filesystem::path const& ring_image);
[[nodiscard]] Arguments cursor_image_arguments(std::filesystem::path const& cursor_image);

// An odd value made even by adding 1; anything below 3 becomes 2.
[[nodiscard]] std::uint32_t even_up(std::uint32_t);

// The drawn cursor's edge length for a frame height, and where the arrow's tip lies in it.
[[nodiscard]] std::uint32_t cursor_size(std::uint32_t frame_height);
[[nodiscard]] float cursor_tip_offset(std::uint32_t size);

// A filter-option value with its colons escaped, as a path inside a filter graph needs.
[[nodiscard]] std::string escape_filter_path(std::string_view);

// What the render found out before it builds its command.
struct StudioFacts {
    std::uint32_t width { 1920 }; // the recording's frame size; every size of the graph follows it
    std::uint32_t height { 1080 };
    nlohmann::json side_file; // the cursor side file, null when it cannot be read
    std::optional<std::filesystem::path> ring_image; // made: clicks were wanted and taken
    std::optional<std::filesystem::path> cursor_image; // made: the side file says nocursor
    std::optional<std::filesystem::path> webcam; // wanted and present
    bool recording_has_audio { false }; // looked at only for a speed change
    std::optional<double> range_seconds; // the selected range's length, when the recording's length is known
    std::string encoder;
    Arguments encoder_quality;
    std::uint32_t filter_threads { 0 }; // threads the graph's filters may use; 0 leaves it to ffmpeg
};

// The speed factor actually applied, or nothing when the speed is within 0.01 of 1.
[[nodiscard]] std::optional<float> speed_factor(float speed);

// The render's command. What does not change from frame to frame (the canvas with its shadow,
// the rounded-corner mask, the bubble's circle) is drawn once and reused for every frame, and
// the filters and scalers use the machine's threads.
[[nodiscard]] Arguments studio_arguments(std::filesystem::path const& recording, ExportOptions const&, std::filesystem::path const& output,
    StudioFacts const&);

// The same effects drawn the plain way: every still part computed anew for every frame. Several
// times slower; kept because it is the direct reading of the effects, and the render's pictures
// are checked against its pictures.
[[nodiscard]] Arguments per_frame_studio_arguments(std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, StudioFacts const&);

// The frame size of the render's output for a recording of this size: the recording's, or the
// canvas's, which has the same size, scaled as the scale filter scales it. None for a scale that
// the filter reads in ways of its own (not a positive number, or a side that would come out 0).
[[nodiscard]] std::optional<VideoSize> studio_output_size(ExportOptions const&, VideoSize recording);

using StudioBuilder = Arguments (*)(std::filesystem::path const&, ExportOptions const&, std::filesystem::path const&, StudioFacts const&);

} // namespace vimlo
