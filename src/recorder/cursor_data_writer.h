#pragma once

#include "lib/result.h"
#include "recorder/cursor_sample.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vimlo {

// A time as the shortest text that reads back as the same double, keeping ".0" on whole
// values (1.0); null when it is not finite.
std::string serialize_sample_time(double);

// [{"t":…,"x":…,"y":…},…]
std::string serialize_cursor_samples(std::vector<CursorSample> const&);

// The side file's whole text: one compact JSON object, keys in byte order.
std::string cursor_data_text(std::int32_t width, std::int32_t height, bool nocursor,
    std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys);

// Whether there is anything to write: a side file holds at least a point, a click or a key.
[[nodiscard]] bool cursor_data_has_content(std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys);

// Writes the side file beside the recording, unless all three lists are empty: whole and on
// the disk when this answers, so that what it was made from may go; a failure leaves no file
// and is answered.
[[nodiscard]] Result<void> write_cursor_data(std::filesystem::path const& recording, std::int32_t width, std::int32_t height,
    bool nocursor, std::vector<CursorSample> const& points, std::vector<CursorSample> const& clicks,
    std::vector<KeyPress> const& keys);

} // namespace vimlo
