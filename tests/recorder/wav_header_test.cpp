/*
 * Compares the bytes from wav_header with little-endian fields written out by hand: a whole header
 * for an empty recording, then selected fields for a data size that does not fit in 32 bits.
 */
#include "recorder/wav_header.h"

#include <gtest/gtest.h>

using namespace vimlo;
using platform::AudioFormat;
using platform::SampleKind;

namespace {

std::vector<std::uint8_t> bytes(std::initializer_list<int> values)
{
    return { values.begin(), values.end() };
}

std::vector<std::uint8_t> header(AudioFormat format, std::uint64_t data_bytes)
{
    auto array = wav_header(format, data_bytes);
    return { array.begin(), array.end() };
}

TEST(WavHeader, StereoFloatAt48kHz)
{
    EXPECT_EQ(header({ SampleKind::Float, 2, 48000, 32, 8 }, 0), bytes({
        'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0,
        3, 0,                    // IEEE float
        2, 0,                    // channels
        0x80, 0xBB, 0, 0,        // 48000
        0x00, 0xDC, 0x05, 0,     // 384000 bytes a second
        8, 0,                    // block alignment
        32, 0,                   // bits per sample
        'd', 'a', 't', 'a', 0, 0, 0, 0 }));
}

TEST(WavHeader, IntegerSamplesAndSizesModulo4GiB)
{
    // Both size fields keep only the low 32 bits. A data size of 2^32 + 10 is written as 10, and
    // the RIFF size at offset 4 as 10 + 36 = 46.
    auto pcm = header({ SampleKind::Pcm, 1, 44100, 16, 2 }, (std::uint64_t(1) << 32) + 10);
    EXPECT_EQ(std::vector(pcm.begin() + 4, pcm.begin() + 8), bytes({ 46, 0, 0, 0 }));
    // Here 44100 is 0xAC44, and 44100 * 2 = 88200 bytes a second is 0x15888.
    EXPECT_EQ(std::vector(pcm.begin() + 20, pcm.begin() + 36),
        bytes({ 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 0x01, 0, 2, 0, 16, 0 }));
    EXPECT_EQ(std::vector(pcm.begin() + 40, pcm.end()), bytes({ 10, 0, 0, 0 }));
}

}
