/*
 * Makes small media files with ffmpeg and reads media back, either through ffprobe's JSON or
 * straight from the bytes. Every program starts through run, which throws when it cannot start. A
 * failing exit status throws for ffmpeg alone; the ffprobe readers go by whether the output parses
 * and has the key they need. The JSON from probe_media is what codecs_of and duration_of take.
 */
#include "support/media.h"

#include "platform/process.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <variant>

namespace vimlo::test {

namespace {

platform::Output run(std::vector<std::string> const& argv)
{
    platform::Command command(argv.front());
    command.args(std::vector<std::string>(argv.begin() + 1, argv.end()));
    // Both streams are piped because callers use the bytes: stdout as JSON, stderr as the error
    // text.
    command.set_stdout(platform::Stdio::pipe()).set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    if (std::holds_alternative<platform::SpawnError>(outcome))
        throw std::runtime_error("cannot start " + argv.front());
    return std::move(std::get<platform::Output>(outcome));
}

void run_ffmpeg_or_throw(std::vector<std::string> const& argv)
{
    auto output = run(argv);
    if (output.status.is_error() || !output.status.value().success())
        throw std::runtime_error("ffmpeg failed: " + output.stderr_bytes);
}

} // namespace

void make_video(std::filesystem::path const& path, double seconds, int width, int height)
{
    run_ffmpeg_or_throw({ "ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        fmt::format("testsrc=size={}x{}:rate=30:duration={}", width, height, seconds), "-c:v", "libx264", "-preset",
        "ultrafast", "-pix_fmt", "yuv420p", path.string() });
}

void make_wav(std::filesystem::path const& path, double seconds, int sample_rate_hz, int channels)
{
    run_ffmpeg_or_throw({ "ffmpeg", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        fmt::format("sine=frequency=440:sample_rate={}:duration={}", sample_rate_hz, seconds), "-ac",
        std::to_string(channels), "-c:a", "pcm_s16le", path.string() });
}

nlohmann::json probe_media(std::filesystem::path const& path)
{
    auto output = run({ "ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path.string() });
    // With exceptions turned off, empty or broken output becomes a discarded value. The empty
    // array returned then lets codecs_of loop over "streams" without a missing key.
    auto value = nlohmann::json::parse(output.stdout_bytes, nullptr, false);
    if (value.is_discarded() || !value.contains("streams"))
        return nlohmann::json { { "streams", nlohmann::json::array() } };
    return value;
}

std::vector<std::string> codecs_of(nlohmann::json const& probe, std::string const& type)
{
    std::vector<std::string> codecs;
    for (auto const& stream : probe["streams"])
        if (stream.value("codec_type", "") == type)
            codecs.push_back(stream.value("codec_name", ""));
    return codecs;
}

double duration_of(nlohmann::json const& probe)
{
    if (!probe.contains("format"))
        return 0;
    // ffprobe writes the duration as text, so the default is text too: "2.000000" gives 2.
    return std::stod(probe["format"].value("duration", "0"));
}

DecodedMedia decode_whole(std::filesystem::path const& path)
{
    auto output = run({ "ffprobe", "-v", "error", "-show_entries", "frame=media_type,best_effort_timestamp_time,pkt_duration_time", "-of", "json",
        path.string() });
    DecodedMedia decoded;
    decoded.errors = output.stderr_bytes;
    auto value = nlohmann::json::parse(output.stdout_bytes, nullptr, false);
    if (value.is_discarded() || !value.contains("frames")) {
        decoded.errors += "ffprobe gave no frames";
        return decoded;
    }
    for (auto const& frame : value["frames"]) {
        // These times are text as well; a missing one counts as 0, so a frame at 1.5 without a
        // duration ends at 1.5.
        auto const seconds = [&](char const* key) { return std::stod(frame.value(key, std::string("0"))); };
        double const end = seconds("best_effort_timestamp_time") + seconds("pkt_duration_time");
        if (frame.value("media_type", "") == "video") {
            ++decoded.video_frames;
            // The largest end is kept, so the result does not depend on the order in which frames
            // are listed.
            decoded.video_end_seconds = std::max(decoded.video_end_seconds, end);
        } else if (frame.value("media_type", "") == "audio") {
            decoded.audio_end_seconds = std::max(decoded.audio_end_seconds, end);
        }
    }
    return decoded;
}

bool index_before_media_data(std::filesystem::path const& path)
{
    // Walks the top-level boxes by their headers, without reading their contents; whichever of the
    // two boxes comes first decides.
    std::ifstream file(path, std::ios::binary);
    std::uint64_t offset = 0;
    for (;;) {
        unsigned char header[16];
        if (!file.read(reinterpret_cast<char*>(header), 8))
            return false;
        // The size is big-endian: bytes 0, 0, 1, 8 give 264.
        std::uint64_t size = (std::uint64_t(header[0]) << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
        std::string const type(reinterpret_cast<char*>(header) + 4, 4);
        if (type == "moov")
            return true;
        if (type == "mdat")
            return false;
        // A size of 1 says that the real size is in the eight bytes after the type.
        if (size == 1) {
            if (!file.read(reinterpret_cast<char*>(header + 8), 8))
                return false;
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = (size << 8) | header[i];
        }
        // A box cannot be smaller than its own header. Size 0, a box reaching the end of the file,
        // stops here too; otherwise the offset would stay put and the loop would not end.
        if (size < 8)
            return false;
        // The size includes the header, so a box of 32 bytes at 0 puts the next at 32.
        offset += size;
        file.seekg(static_cast<std::streamoff>(offset));
    }
}

std::string read_bytes(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

} // namespace vimlo::test
