#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::test {

std::vector<std::uint8_t> file_bytes(std::filesystem::path const&);

// The little-endian 32-bit number at that offset.
std::uint32_t u32_at(std::vector<std::uint8_t> const& bytes, std::size_t offset);

// Where the sound starts in a WAV of 48 kHz stereo float samples (-1 when it stays silent):
// the sound server takes a while to start a player, and the loopback records silence until then.
double onset_seconds(std::vector<std::uint8_t> const& wav);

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
