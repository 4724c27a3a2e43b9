#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace vimlo {

// The container's duration in seconds, to the microsecond: the length by which the concat
// demuxer moves the next segment on. Read by ffprobe, found beside ffmpeg (or on the search
// path when ffmpeg was); when ffprobe cannot say, the hundredths of probe_duration. None when
// neither can, or a deadline of this thread cut them short (run_for_output).
std::optional<double> probe_container_duration(std::filesystem::path const&);

// The number in ffprobe's answer (one line, a decimal number of seconds).
std::optional<double> duration_from_ffprobe(std::string_view answer);

} // namespace vimlo
