#pragma once

#include "platform/audio.h"

#include <array>
#include <cstdint>
#include <filesystem>

namespace vimlo {

inline constexpr std::size_t wav_header_size = 44;

// The RIFF/WAVE header in front of `data_bytes` bytes of samples in this format: a plain
// 16-byte format chunk (tag 3 for float, 1 for integer samples) and the data chunk. The
// sizes are 32-bit fields: they hold data_bytes modulo 2^32.
std::array<std::uint8_t, wav_header_size> wav_header(platform::AudioFormat const&, std::uint64_t data_bytes);

// Sets the sizes in the header of a WAV this program wrote to the samples the file holds (its
// length less the header, in whole frames), as when the writer never got to finish it. False
// when the file is not such a WAV or cannot be rewritten.
bool repair_wav_sizes(std::filesystem::path const&);

} // namespace vimlo
