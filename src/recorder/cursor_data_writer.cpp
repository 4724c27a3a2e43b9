/*
 * Turns the samples of one take into a single JSON object and stores it beside the recording. The
 * text is built by hand from the lists, with times and captions going through helpers that keep it
 * valid JSON. The file is replaced in one step, and only when at least one list has an entry.
 */
#include "recorder/cursor_data_writer.h"

#include "lib/json_text.h"
#include "library/side_files.h"
#include "platform/file_io.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace vimlo {

std::string serialize_sample_time(double t)
{
    // JSON has no NaN or infinity, so such a time becomes null and the entry keeps its position.
    if (!std::isfinite(t))
        return "null";
    return json_float_text(t);
}

std::string serialize_cursor_samples(std::vector<CursorSample> const& samples)
{
    std::string text = "[";
    for (auto const& sample : samples) {
        // Longer than the opening bracket means an entry came before, so the first gets no comma
        // and an empty list stays "[]".
        if (text.size() > 1)
            text += ',';
        text += "{\"t\":" + serialize_sample_time(sample.t) + ",\"x\":" + std::to_string(sample.x)
            + ",\"y\":" + std::to_string(sample.y) + "}";
    }
    return text + "]";
}

namespace {

std::string serialize_key_presses(std::vector<KeyPress> const& keys)
{
    std::string text = "[";
    for (auto const& key : keys) {
        if (text.size() > 1)
            text += ',';
        // The dump adds the quotes and escapes what the caption holds, such as a backslash; it
        // throws when the label is not UTF-8.
        text += "{\"label\":" + nlohmann::json(key.label).dump() + ",\"t\":" + serialize_sample_time(key.t) + "}";
    }
    return text + "]";
}

}

std::string cursor_data_text(std::int32_t width, std::int32_t height, bool nocursor,
    std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys)
{
    // The order is spelled out by hand, so a new key has to be put at its sorted place.
    return "{\"clicks\":" + serialize_cursor_samples(clicks) + ",\"h\":" + std::to_string(height)
        + ",\"keys\":" + serialize_key_presses(keys) + ",\"nocursor\":" + (nocursor ? "true" : "false")
        + ",\"points\":" + serialize_cursor_samples(points) + ",\"w\":" + std::to_string(width) + "}";
}

Result<void> write_cursor_data(std::filesystem::path const& recording, std::int32_t width, std::int32_t height,
    bool nocursor, std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys)
{
    // An empty take is a success too: the caller cannot tell from the result whether a file was
    // written.
    if (!cursor_data_has_content(points, clicks, keys))
        return {};
    return platform::replace_file_atomically(side_file_of(recording, cursor_side_file_suffix),
        cursor_data_text(width, height, nocursor, points, clicks, keys));
}

bool cursor_data_has_content(std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys)
{
    return !points.empty() || !clicks.empty() || !keys.empty();
}

} // namespace vimlo
