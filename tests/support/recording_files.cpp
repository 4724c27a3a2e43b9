#include "support/recording_files.h"

#include "support/media.h"

#include <gtest/gtest.h>

namespace vimlo::test {

nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind)
{
    for (auto const& stream : probed.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == kind)
            return stream;
    return nullptr;
}

void expect_full_screen_recording_with_sound(std::filesystem::path const& recording, double active_seconds)
{
    auto const probed = probe_media(recording);
    auto const video = stream_of(probed, "video");
    auto const audio = stream_of(probed, "audio");
    ASSERT_TRUE(video.is_object()) << probed.dump();
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], 1920);
    EXPECT_EQ(video["height"], 1080);
    ASSERT_TRUE(audio.is_object()) << probed.dump();
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_LT(duration_of(probed), active_seconds + 0.5);
    EXPECT_GT(duration_of(probed), 0.0);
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
