#pragma once

#include <filesystem>
#include <optional>

namespace vimlo {

// The container's duration in seconds, to the microsecond as ffprobe gives it: the length by
// which the concat demuxer moves the next segment on (hundredths where only ffmpeg can read
// it). None when it cannot be read, or a deadline of this thread cut the reading short
// (run_for_output).
std::optional<double> probe_container_duration(std::filesystem::path const&);

} // namespace vimlo
