/*
 * Measures a recording with ffprobe and compares it with the time its caller clocked. A test
 * brackets each stretch with began() and ended(), then hands the sum to the expectations, which
 * hold the video's length against it. The folder listings at the end show which files and session
 * folders are left.
 */
#include "support/recording_files.h"

#include "support/media.h"

#include <gtest/gtest.h>

namespace vimlo::test {

nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind)
{
    // A probe without "streams" counts as an empty list, so the answer is null; callers test
    // is_object() before reading fields.
    for (auto const& stream : probed.value("streams", nlohmann::json::array()))
        if (stream.value("codec_type", "") == kind)
            return stream;
    return nullptr;
}

void RecordedTime::began()
{
    m_began = std::chrono::steady_clock::now();
}

void RecordedTime::ended()
{
    // Needs a began() before it for each stretch. The time between ended() and the next began(), a
    // pause, is not counted.
    m_recorded += std::chrono::steady_clock::now() - m_began;
    ++m_stretches;
}

double RecordedTime::seconds() const
{
    return std::chrono::duration<double>(m_recorded).count();
}

double video_seconds(std::filesystem::path const& recording)
{
    auto const video = stream_of(probe_media(recording), "video");
    // ffprobe writes the duration as a JSON string such as "12.480000", so it is checked as a
    // string and then parsed.
    if (!video.is_object() || !video.contains("duration") || !video["duration"].is_string())
        return 0.0;
    return std::stod(video["duration"].get<std::string>());
}

void expect_video_holds_recorded_time(std::filesystem::path const& recording, RecordedTime const& recorded)
{
    double const video = video_seconds(recording);
    // With 10 s recorded in 2 stretches, the video may last from 9.9 s to 12 s.
    EXPECT_GE(video, recorded.seconds() - lost_video_tolerance_s)
        << recording << ": frames lost of " << recorded.seconds() << " s recorded in " << recorded.stretches() << " stretch(es)";
    EXPECT_LE(video, recorded.seconds() + extra_video_per_stretch_s * recorded.stretches())
        << recording << ": more than was recorded in " << recorded.stretches() << " stretch(es)";
}

void expect_full_screen_recording_with_sound(std::filesystem::path const& recording, RecordedTime const& recorded)
{
    auto const probed = probe_media(recording);
    auto const video = stream_of(probed, "video");
    auto const audio = stream_of(probed, "audio");
    // ASSERT leaves this function at once, so the fields below are not looked up in a null stream.
    // The calling test itself goes on.
    ASSERT_TRUE(video.is_object()) << probed.dump();
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], 1920);
    EXPECT_EQ(video["height"], 1080);
    ASSERT_TRUE(audio.is_object()) << probed.dump();
    EXPECT_EQ(audio["codec_name"], "aac");
    expect_video_holds_recorded_time(recording, recorded);
}

std::vector<std::filesystem::path> session_folders(std::filesystem::path const& output)
{
    std::vector<std::filesystem::path> found;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty result instead of an
    // exception.
    for (auto const& entry : std::filesystem::directory_iterator(output, error))
        if (entry.path().filename().string().starts_with(".vimlo-session-"))
            found.push_back(entry.path());
    return found;
}

std::set<std::string> names_in(std::filesystem::path const& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (auto const& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename());
    return names;
}

} // namespace vimlo::test
