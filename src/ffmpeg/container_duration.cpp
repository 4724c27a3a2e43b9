/*
 * Reads the file's stream facts and hands on only their duration.
 */
#include "ffmpeg/container_duration.h"

#include "ffmpeg/probes.h"

namespace vimlo {

std::optional<double> probe_container_duration(std::filesystem::path const& media)
{
    return probe_stream_facts(media).duration_seconds;
}

} // namespace vimlo
