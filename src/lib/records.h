#pragma once

// The structured arguments of start_recording and export_recording, and the MediaInfo that
// stop_recording and export_recording answer with.

#include "lib/json_read.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace vimlo {

// A rectangle of the screen in physical pixels.
struct Region {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool operator==(Region const&) const = default;
};

// The backdrop of a styled export: kind "gradient" (value a preset name), "solid" (value six
// hex digits, perhaps with "#" and blanks) or anything else for none.
struct BackgroundStyle {
    std::string kind;
    std::string value;
    bool operator==(BackgroundStyle const&) const = default;
};

struct ExportStyle {
    BackgroundStyle background;
    std::uint32_t padding { 0 }; // percent of the frame, each side
    std::uint32_t corner_radius { 0 };
    bool shadow { false };
    bool operator==(ExportStyle const&) const = default;
};

// The capture choice. The recording acts on mode, the ids, region, the audio and webcam
// switches, fps and smooth_cursor; the rest travels with it for the page.
struct RecordingSettings {
    std::string mode; // "region", "window", anything else for a whole monitor
    std::optional<std::string> monitor_id;
    std::optional<std::string> window_id;
    std::optional<Region> region;
    bool system_audio { false };
    bool mic_enabled { false };
    std::optional<std::string> mic_device_id; // accepted, unused: the default microphone is taken
    bool webcam_enabled { false };
    std::optional<std::string> webcam_device_id;
    std::uint32_t fps { 0 };
    std::uint32_t countdown { 0 }; // seconds
    bool show_clicks { false };
    bool show_keys { false };
    bool auto_zoom { false };
    bool smooth_cursor { false };
    BackgroundStyle background;
    std::uint32_t padding { 0 };
    std::uint32_t corner_radius { 0 };
    bool shadow { false };
    bool operator==(RecordingSettings const&) const = default;
};

struct ExportOptions {
    std::string format; // "mp4", "gif" or "webm"
    std::uint32_t fps { 0 };
    float scale { 0 };
    std::uint32_t quality { 0 };
    float speed { 1.0f };
    float trim_start { 0 }; // seconds
    float trim_end { 0 };   // seconds; 0 is the end of the input
    bool auto_zoom { false };
    bool show_clicks { false };
    bool show_keys { false };
    bool webcam { false };
    std::optional<ExportStyle> style;
    bool operator==(ExportOptions const&) const = default;
};

struct MediaInfo {
    std::string path;
    std::uint64_t duration_ms { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    std::uint64_t size_bytes { 0 };
    bool operator==(MediaInfo const&) const = default;
};

[[nodiscard]] Read<std::optional<Region>> deserialize_region(nlohmann::json const&);
[[nodiscard]] Read<BackgroundStyle> deserialize_background_style(nlohmann::json const&);
[[nodiscard]] Read<std::optional<ExportStyle>> deserialize_export_style(nlohmann::json const&);
[[nodiscard]] Read<RecordingSettings> read_recording_settings(nlohmann::json const&);
[[nodiscard]] Read<ExportOptions> read_export_options(nlohmann::json const&);

// {"x","y","width","height"} in that order, as select_region answers.
[[nodiscard]] nlohmann::ordered_json serialize_region(Region const&);
// {"path","durationMs","width","height","sizeBytes"} in that order.
[[nodiscard]] nlohmann::ordered_json serialize_media_info(MediaInfo const&);

} // namespace vimlo
