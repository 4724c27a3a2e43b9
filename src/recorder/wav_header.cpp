#include "recorder/wav_header.h"

#include <cstring>

namespace vimlo {

namespace {

class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::array<std::uint8_t, wav_header_size>& bytes)
        : m_bytes(bytes)
    {
    }
    void text(char const (&four)[5])
    {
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
    auto block_align = static_cast<std::uint16_t>(format.channels * (format.bits_per_sample / 8));
    std::array<std::uint8_t, wav_header_size> bytes {};
    LittleEndianWriter out(bytes);
    out.text("RIFF");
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

} // namespace vimlo
