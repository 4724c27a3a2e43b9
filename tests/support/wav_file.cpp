/*
 * Examines sound files in two ways: straight from the bytes that file_bytes() loads, for header
 * numbers and the start of the sound, and through sox, whose text report is searched label by
 * label. A file that cannot be opened loads as no bytes, which onset_seconds() takes for silence.
 */
#include "support/wav_file.h"

#include "support/child_process.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace vimlo::test {

std::vector<std::uint8_t> file_bytes(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::uint32_t u32_at(std::vector<std::uint8_t> const& bytes, std::size_t offset)
{
    // The top byte is cast before its shift, since 0x80 or more would reach the sign bit of an
    // int. The caller must make sure that four bytes follow the offset.
    return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 | std::uint32_t(bytes[offset + 3]) << 24;
}

double onset_seconds(std::vector<std::uint8_t> const& wav)
{
    for (std::size_t at = 44; at + 4 <= wav.size(); at += 4) {
        float sample;
        std::memcpy(&sample, wav.data() + at, 4);
        // A loud sample in either channel counts. One second is 48000 frames of two 4-byte
        // samples, 384000 bytes, so a hit at byte 38444 is 38400 bytes past the header and gives
        // 0.1 s.
        if (std::abs(sample) > 0.05f)
            return double(at - 44) / 384000;
    }
    return -1;
}

namespace {

std::optional<double> stat_value(std::string const& report, std::string const& label)
{
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(label, 0) != 0)
            continue;
        auto colon = line.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        return std::stod(line.substr(colon + 1));
    }
    return std::nullopt;
}

}

std::optional<SoundStats> sox_stats(std::filesystem::path const& path, double start_seconds, std::optional<double> length_seconds)
{
    std::vector<std::string> argv { "sox", path.string(), "-n", "trim", std::to_string(start_seconds) };
    if (length_seconds)
        argv.push_back(std::to_string(*length_seconds));
    // The first channel alone: sox's rough frequency of several channels is not the tone's.
    argv.insert(argv.end(), { "remix", "1", "stat" });
    auto report = program_output(argv);
    // The labels are matched as line prefixes, so their inner spaces must be exactly those sox
    // prints.
    auto seconds = stat_value(report, "Length (seconds)");
    auto rms = stat_value(report, "RMS     amplitude");
    auto maximum = stat_value(report, "Maximum amplitude");
    auto frequency = stat_value(report, "Rough   frequency");
    if (!seconds || !rms || !maximum || !frequency)
        return std::nullopt;
    return SoundStats { *seconds, *rms, *maximum, *frequency };
}

void write_tone(std::filesystem::path const& path, double frequency_hz, double seconds, int sample_rate_hz)
{
    (void)run_program({ "sox", "-n", "-r", std::to_string(sample_rate_hz), "-c", "2", "-b", "16", path.string(),
        "synth", std::to_string(seconds), "sine", std::to_string(frequency_hz), "vol", "0.5" });
}

} // namespace vimlo::test
