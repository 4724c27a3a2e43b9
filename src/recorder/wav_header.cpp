/*
 * Builds the 44-byte header of a WAV file, and corrects the two size fields of an existing one
 * from the file's length. wav_header lays the fields down one after another, so the order of its
 * calls is the layout on disk. repair_wav_sizes accepts that layout alone and rewrites the header
 * in place, leaving the samples as they are.
 */
#include "recorder/wav_header.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace vimlo {

namespace {

// Stores values byte by byte, so the result does not depend on the host's byte order. The calls
// must add up to no more than wav_header_size, as the position is not checked.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::array<std::uint8_t, wav_header_size>& bytes)
        : m_bytes(bytes)
    {
    }
    void text(char const (&four)[5])
    {
        // The array of five is four letters and the terminator, which is left out.
        std::memcpy(m_bytes.data() + m_at, four, 4);
        m_at += 4;
    }
    void u16(std::uint16_t value)
    {
        m_bytes[m_at++] = std::uint8_t(value);
        m_bytes[m_at++] = std::uint8_t(value >> 8);
    }
    void u32(std::uint32_t value)
    {
        // Low half first: 0x12345678 is stored as 78 56 34 12.
        u16(std::uint16_t(value));
        u16(std::uint16_t(value >> 16));
    }

private:
    std::array<std::uint8_t, wav_header_size>& m_bytes;
    std::size_t m_at { 0 };
};

}

std::array<std::uint8_t, wav_header_size> wav_header(platform::AudioFormat const& format, std::uint64_t data_bytes)
{
    auto data_size = static_cast<std::uint32_t>(data_bytes);
    // Bytes of one frame, a sample for every channel: 16-bit stereo gives 2 * (16 / 8) = 4.
    auto block_align = static_cast<std::uint16_t>(format.channels * (format.bits_per_sample / 8));
    std::array<std::uint8_t, wav_header_size> bytes {};
    LittleEndianWriter out(bytes);
    out.text("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36 header bytes, plus the
    // samples.
    out.u32(36 + data_size);
    out.text("WAVE");
    out.text("fmt ");
    out.u32(16);
    out.u16(format.kind == platform::SampleKind::Float ? 3 : 1);
    out.u16(format.channels);
    out.u32(format.sample_rate_hz);
    out.u32(format.sample_rate_hz * block_align);
    out.u16(block_align);
    out.u16(format.bits_per_sample);
    out.text("data");
    out.u32(data_size);
    return bytes;
}

namespace {

std::uint32_t u32_at(std::array<std::uint8_t, wav_header_size> const& bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

void put_u32(std::array<std::uint8_t, wav_header_size>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = std::uint8_t(value >> (8 * i));
}

}

bool repair_wav_sizes(std::filesystem::path const& path)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    if (error || size < wav_header_size)
        return false;
    // Opening for both reading and writing keeps the content; writing alone would truncate the
    // file.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::array<std::uint8_t, wav_header_size> header {};
    if (!file.read(reinterpret_cast<char*>(header.data()), header.size()))
        return false;
    auto const tag = [&](std::size_t at, char const* four) { return std::memcmp(header.data() + at, four, 4) == 0; };
    // With a longer format chunk or another chunk before the data, the sizes would not be at
    // offsets 4 and 40.
    if (!tag(0, "RIFF") || !tag(8, "WAVE") || !tag(12, "fmt ") || u32_at(header, 16) != 16 || !tag(36, "data"))
        return false;
    std::uint32_t const block_align = header[32] | std::uint32_t(header[33]) << 8;
    if (block_align == 0)
        return false;
    // Dividing first drops a partial last frame: 1047 bytes with 4-byte frames give 1003 / 4 * 4 =
    // 1000.
    std::uint64_t data = (size - wav_header_size) / block_align * block_align;
    // Capped so that 36 + data still fits 32 bits, again in whole frames: 4294967256 for 4-byte
    // frames.
    data = std::min<std::uint64_t>(data, (0xFFFFFFFFu - 36) / block_align * block_align);
    put_u32(header, 4, std::uint32_t(36 + data));
    put_u32(header, 40, std::uint32_t(data));
    // A stream that has just been read needs a seek before it is written.
    file.seekp(0);
    // Flushed before the state is tested, so that a write failing late is answered as false.
    return bool(file.write(reinterpret_cast<char const*>(header.data()), header.size()).flush());
}

} // namespace vimlo
