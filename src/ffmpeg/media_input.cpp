#include "ffmpeg/media_input.h"

namespace vimlo {

std::string_view demuxer_name(MediaFormat format)
{
    // ffmpeg takes any one of a demuxer's names: the MP4 one is "mov,mp4,m4a,3gp,3g2,mj2", the
    // WebM one "matroska,webm".
    switch (format) {
    case MediaFormat::Mp4:
        return "mp4";
    case MediaFormat::Wav:
        return "wav";
    case MediaFormat::Gif:
        return "gif";
    case MediaFormat::WebM:
        return "webm";
    }
    return "mp4";
}

std::vector<std::string> local_files_only() { return { "-protocol_whitelist", "file" }; }

std::vector<std::string> media_input(std::filesystem::path const& file, MediaFormat format)
{
    auto arguments = local_files_only();
    arguments.insert(arguments.end(), { "-f", std::string(demuxer_name(format)), "-i", file.string() });
    return arguments;
}

} // namespace vimlo
