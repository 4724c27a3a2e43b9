#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::test {

std::vector<std::uint8_t> file_bytes(std::filesystem::path const&);

// What sox measures in a stretch of the first channel of a sound file.
struct SoundStats {
    double seconds { 0 };
    double rms_amplitude { 0 };
    double maximum_amplitude { 0 };
    double rough_frequency_hz { 0 };
};
std::optional<SoundStats> sox_stats(std::filesystem::path const&, double start_seconds = 0,
    std::optional<double> length_seconds = std::nullopt);

// A sine tone file for paplay.
void write_tone(std::filesystem::path const&, double frequency_hz, double seconds, int sample_rate_hz = 48000);

} // namespace vimlo::test
