/*
 * Reads the cursor data beside a recording as JSON, under a size bound that can grow with the
 * recording's length. The ordinary bound is tried first, and only a file too large for it leads to
 * a probe and perhaps a second read. The command checks the path and supplies that probe; a side
 * file that cannot be read or parsed becomes JSON null, not an error.
 */
#include "library/library_commands.h"

#include "ffmpeg/probes.h"
#include "ffmpeg/reading_bound.h"
#include "lib/json_depth.h"
#include "lib/utf8.h"
#include "library/recording_path.h"
#include "library/side_files.h"
#include "platform/regular_file.h"

#include <system_error>
#include <cmath>

namespace vimlo {

std::uint64_t cursor_side_file_bound(std::optional<double> recording_seconds)
{
    if (!recording_seconds || !std::isfinite(*recording_seconds) || *recording_seconds <= 0)
        return cursor_side_file_bytes_max;
    // Whole hours begun, so that a take just past an hour has that hour's room too.
    double const hours = std::ceil(*recording_seconds / 3600.0);
    // A take of 4.5 hours counts as 5 and gets 80 MiB; up to 4 hours the product stays within the
    // 64 MiB minimum.
    double const bound = hours * static_cast<double>(cursor_side_file_bytes_per_hour);
    if (bound <= static_cast<double>(cursor_side_file_bytes_max))
        return cursor_side_file_bytes_max;
    // Capped before the cast, as converting a double beyond the integer's range is undefined.
    return bound >= 1e18 ? std::uint64_t { 1'000'000'000'000'000'000 } : static_cast<std::uint64_t>(bound);
}

nlohmann::json read_cursor_side_file(std::string const& recording, std::function<std::optional<double>()> const& recording_seconds)
{
    auto const side = side_file_of(recording, cursor_side_file_suffix);
    auto text = platform::read_regular_file(side, cursor_side_file_bytes_max);
    if (text.is_error() && text.error() == AppError::io(std::errc::file_too_large) && recording_seconds) {
        auto const bound = cursor_side_file_bound(recording_seconds());
        if (bound > cursor_side_file_bytes_max)
            text = platform::read_regular_file(side, bound);
    }
    if (text.is_error() || !is_valid_utf8(text.value()))
        return nullptr;
    return parse_json_document(text.value()).value_or(nullptr);
}

Result<nlohmann::json> cursor_data(std::string const& path)
{
    auto const recording = VIMLO_TRY(open_recording(path));
    return read_cursor_side_file(path, [&]() -> std::optional<double> {
        if (!recording)
            return std::nullopt;
        // Named so that it lives until the probe has returned.
        ReadingRunBound const bound;
        return probe_duration(recording->held_path());
    });
}

} // namespace vimlo
