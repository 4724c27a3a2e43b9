/*
 * Finds when a recording's picture first turns bright and when its sound first turns loud, so that
 * a test can compare the two. Both searches run ffmpeg, read its standard output and set their
 * threshold from the recording's own extremes. A failed run, or a signal too weak to tell apart,
 * ends in an empty answer, not in a time of 0.
 */
#include "support/sync_offset.h"

#include "platform/process.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

namespace vimlo::test {

namespace {

std::optional<std::string> ffmpeg_stdout(std::vector<std::string> args)
{
    platform::Command command("ffmpeg");
    command.args({ "-hide_banner", "-nostdin", "-loglevel", "error" });
    command.args(args);
    command.set_stdout(platform::Stdio::pipe()).set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    auto* output = std::get_if<platform::Output>(&outcome);
    // Output counts only when ffmpeg ran and exited with success; what a failed run had printed is
    // dropped.
    if (!output || output->status.is_error() || !output->status.value().success())
        return std::nullopt;
    return output->stdout_bytes;
}

struct FrameBrightness {
    double time_s;
    double luma;
};

// Each frame's presentation time and mean luma, from the metadata filter's listing.
std::vector<FrameBrightness> frame_brightness(std::filesystem::path const& recording)
{
    // The listing goes to standard output (file=-), while the frames themselves go to the null
    // muxer, so nothing else mixes with the text.
    auto listing = ffmpeg_stdout({ "-i", recording.string(), "-map", "0:v:0", "-vf",
        "scale=64:36,signalstats,metadata=mode=print:key=lavfi.signalstats.YAVG:file=-", "-f", "null", "/dev/null" });
    std::vector<FrameBrightness> frames;
    if (!listing)
        return frames;
    std::istringstream lines(*listing);
    std::string line;
    std::optional<double> time;
    while (std::getline(lines, line)) {
        // Each frame prints its time on one line and its YAVG on a later one, so the time is held
        // until the value comes. The offsets 9 and 5 are the lengths of "pts_time:" and "YAVG=".
        if (auto at = line.find("pts_time:"); at != std::string::npos)
            time = std::stod(line.substr(at + 9));
        else if (auto value = line.find("YAVG="); value != std::string::npos && time)
            frames.push_back({ *time, std::stod(line.substr(value + 5)) });
    }
    return frames;
}

std::optional<double> first_bright_frame(std::filesystem::path const& recording)
{
    auto const frames = frame_brightness(recording);
    if (frames.empty())
        return std::nullopt;
    double darkest = frames.front().luma, brightest = frames.front().luma;
    for (auto const& frame : frames) {
        darkest = std::min(darkest, frame.luma);
        brightest = std::max(brightest, frame.luma);
    }
    // Luma here runs from 0 to 255; a spread under 50 is taken as no flash at all.
    if (brightest - darkest < 50)
        return std::nullopt;
    // Halfway between the extremes: with 16 and 235 the threshold is 125.5, and the first frame
    // above it is the flash.
    double const threshold = (darkest + brightest) / 2;
    for (auto const& frame : frames)
        if (frame.luma > threshold)
            return frame.time_s;
    return std::nullopt;
}

constexpr int probe_rate_hz = 48000;

// The sound as 48 kHz mono, its first sample at time 0 of the file (silence added or cut
// where the track starts later or sooner).
std::optional<double> first_loud_sample(std::filesystem::path const& recording)
{
    auto samples = ffmpeg_stdout({ "-i", recording.string(), "-map", "0:a:0", "-af",
        "aresample=" + std::to_string(probe_rate_hz) + ":async=1:first_pts=0", "-ac", "1", "-f", "s16le", "-" });
    if (!samples || samples->size() < 2)
        return std::nullopt;
    // Two bytes make one sample; an odd last byte is left out.
    std::vector<std::int16_t> pcm(samples->size() / 2);
    std::memcpy(pcm.data(), samples->data(), pcm.size() * 2);
    int peak = 0;
    // Widened to int, since the absolute value of -32768 does not fit in 16 bits.
    for (auto sample : pcm)
        peak = std::max(peak, std::abs(int(sample)));
    // A peak under 2000, of at most 32768, is taken as silence or noise.
    if (peak < 2000)
        return std::nullopt;
    // With a peak of 8000 the first sample beyond 2000 either way counts. As the sound starts at
    // time 0, its index gives the time: 24000 / 48000 is 0.5 s.
    for (std::size_t i = 0; i < pcm.size(); ++i)
        if (std::abs(int(pcm[i])) > peak / 4)
            return double(i) / probe_rate_hz;
    return std::nullopt;
}

}

std::optional<FlashAndBeepTimes> find_flash_and_beep(std::filesystem::path const& recording)
{
    auto const flash = first_bright_frame(recording);
    auto const beep = first_loud_sample(recording);
    if (!flash || !beep)
        return std::nullopt;
    return FlashAndBeepTimes { *flash, *beep };
}

} // namespace vimlo::test
