#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace vimlo::test {

// Writes an H.264 MP4 of a moving test picture; throws when ffmpeg fails.
void make_video(std::filesystem::path const&, double seconds, int width = 320, int height = 240);
// Writes a 16-bit PCM WAV of a sine tone.
void make_wav(std::filesystem::path const&, double seconds, int sample_rate_hz = 48000, int channels = 2);

// ffprobe's streams and format of a file as JSON ({"streams": [...], "format": {...}});
// empty streams when ffprobe cannot read it.
nlohmann::json probe_media(std::filesystem::path const&);
// The codec names of the file's streams of this type ("video" or "audio"), in order.
std::vector<std::string> codecs_of(nlohmann::json const& probe, std::string const& type);
// The container's duration in seconds, 0 when unknown.
double duration_of(nlohmann::json const& probe);

// What decoding every frame of a file gives: how many video frames, where the last video and
// the last audio frame end (seconds), and what the decoder complained of.
struct DecodedMedia {
    int video_frames { 0 };
    double video_end_seconds { 0 };
    double audio_end_seconds { 0 };
    std::string errors;
};
DecodedMedia decode_whole(std::filesystem::path const&);

// Whether the MP4's index box (moov) comes before its media data box (mdat).
bool index_before_media_data(std::filesystem::path const&);

std::string read_bytes(std::filesystem::path const&);

} // namespace vimlo::test
