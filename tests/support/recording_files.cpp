#include "support/recording_files.h"

namespace vimlo::test {

nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind)
{
    for (auto const& stream : probed.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == kind)
            return stream;
    return nullptr;
}

std::vector<std::filesystem::path> session_folders(std::filesystem::path const& output)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(output, error))
        if (entry.path().filename().string().starts_with(".vimlo-session-"))
            found.push_back(entry.path());
    return found;
}

} // namespace vimlo::test
