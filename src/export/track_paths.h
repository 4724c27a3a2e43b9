#pragma once

// The drawn cursor and the automatic zoom move along the recorded cursor positions. Both
// movements reach ffmpeg as expressions of t (seconds on the trimmed timeline) that a filter
// evaluates per frame; this file turns the "points" of the cursor side file into them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vimlo {

// One cursor position from the side file; t is already shifted to the trimmed timeline.
struct TrackSample {
    double t { 0 };
    double x { 0 };
    double y { 0 };
};

// A time span's mean position; t is the span's centre.
struct TrackBin {
    float t { 0 };
    float x { 0 };
    float y { 0 };
    bool operator==(TrackBin const&) const = default;
};

// A position on one axis at one time.
struct Keyframe {
    float t { 0 };
    float p { 0 };
};

struct TrackExpressions {
    std::string x;
    std::string y;
};

// A trim end counts only when it lies more than 0.01 s after the trim start.
[[nodiscard]] inline bool trim_end_set(float trim_start, float trim_end) { return trim_end > trim_start + 0.01f; }

// Whether a side-file time lies in the export's window (a little slack before the start).
[[nodiscard]] bool in_trim_window(double t, float trim_start, float trim_end);

// The samples of "points" that lie in the window, in file order, shifted by the trim start.
// Elements that are not objects with numeric t, x and y are skipped; a non-array gives none.
[[nodiscard]] std::vector<TrackSample> collect_track_points(nlohmann::json const& points, float trim_start, float trim_end);

// Means over consecutive spans [c, c + width) from 0; empty spans give no bin. A leading bin at
// time 0 is added when the first one starts late, so that a path starts at the beginning.
[[nodiscard]] std::vector<TrackBin> bin_points(std::vector<TrackSample> const&, double width_seconds);

// Exponential smoothing with the given factor; as many bins come out as go in.
[[nodiscard]] std::vector<TrackBin> smooth_points(std::vector<TrackBin> const&, float factor);

// A nested piecewise-linear expression through the keyframes, holding the first value before
// the first keyframe and the last after the last. Needs at least one keyframe.
[[nodiscard]] std::string piecewise_expr(std::vector<Keyframe> const&);

// Where the cursor image's top-left corner goes, so that the arrow's tip lies on the cursor.
[[nodiscard]] std::optional<TrackExpressions> cursor_path(nlohmann::json const& side_file, float trim_start, float trim_end, float tip_offset);

// Where a zoom_width by zoom_height window's top-left corner goes: centred on the smoothed
// cursor and kept inside the frame.
[[nodiscard]] std::optional<TrackExpressions> zoom_path(nlohmann::json const& side_file, float trim_start, float trim_end,
    std::uint32_t zoom_width, std::uint32_t zoom_height, std::uint32_t frame_width, std::uint32_t frame_height);

} // namespace vimlo
