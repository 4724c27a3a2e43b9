/*
 * Judges from a container's own structure whether a media file is complete. The entry point at the
 * end opens the file once and picks one of three checkers by the leading bytes. The MP4 and
 * Matroska checkers step over top-level parts by their stated lengths and load just the parts that
 * describe length and tracks. The GIF checker has no total length to go by, so it follows the
 * chain of blocks to the trailer. A failed read, a part that overruns the file or a missing part
 * gives Broken.
 */
#include "export/media_completeness.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace vimlo {

namespace {

using platform::RegularFile;

// Folds the bytes in, most significant first: 00 00 01 00 gives 256, and an empty view gives 0.
// Past eight bytes the earliest are shifted out, so a longer value is not usable.
std::uint64_t big_endian(std::string_view bytes)
{
    std::uint64_t value = 0;
    // The unsigned type matters: a signed byte of 0x80 or more would be sign-extended and set all
    // the higher bits.
    for (unsigned char c : bytes)
        value = (value << 8) | c;
    return value;
}

// --- MP4 (ISO base media) ----------------------------------------------------------------------

struct Box {
    std::string type;
    std::uint64_t payload { 0 }; // offset of the content, after the header
    // Just past the box, where the next header starts. Both offsets count from the file's start
    // for top-level boxes and from the parent's content for nested ones.
    std::uint64_t end { 0 };
};

// The box whose header starts at `offset` of `bytes`, read within `end`.
std::optional<Box> box_at(std::string_view header, std::uint64_t offset, std::uint64_t end)
{
    if (header.size() < 8)
        return std::nullopt;
    std::uint64_t size = big_endian(header.substr(0, 4));
    std::uint64_t header_size = 8;
    // A size of 1 says that the real size is a 64-bit number after the type, which makes the
    // header 16 bytes long.
    if (size == 1) {
        if (header.size() < 16)
            return std::nullopt;
        size = big_endian(header.substr(8, 8));
        header_size = 16;
    } else if (size == 0) {
        size = end - offset; // the last box, to the end
    }
    // A size below the header's own would stall the walk or leave a negative payload. Comparing
    // with the space left, not adding to the offset, keeps a huge 64-bit size from wrapping round.
    if (size < header_size || size > end - offset)
        return std::nullopt;
    return Box { std::string(header.substr(4, 4)), offset + header_size, offset + size };
}

// The boxes of `bytes` from `begin` to `end`, each handed to `visit`; false when they do not
// fill the span exactly.
template<typename Visit>
bool walk_boxes(std::string_view bytes, std::uint64_t begin, std::uint64_t end, Visit&& visit)
{
    std::uint64_t offset = begin;
    while (offset < end) {
        // Sixteen bytes hold the longest header. Near the end fewer are passed, and box_at refuses
        // what is too short.
        auto const box = box_at(bytes.substr(offset, std::min<std::uint64_t>(16, end - offset)), offset, end);
        if (!box)
            return false;
        visit(*box);
        offset = box->end;
    }
    return offset == end;
}

std::string_view payload_of(std::string_view bytes, Box const& box) { return bytes.substr(box.payload, box.end - box.payload); }

// The content of the first box of that type among the boxes of `bytes`.
std::optional<std::string_view> child_box(std::optional<std::string_view> bytes, std::string_view type)
{
    // Passing none through lets lookups be nested: one missing parent makes the whole chain none.
    if (!bytes)
        return std::nullopt;
    std::optional<std::string_view> found;
    // The walk's result is not used, so a match stands whatever follows it. The view returned
    // points into the caller's buffer and lives no longer than that.
    walk_boxes(*bytes, 0, bytes->size(), [&](Box const& box) {
        if (!found && box.type == type)
            found = payload_of(*bytes, box);
    });
    return found;
}

// A track whose handler is video and that holds at least one sample.
bool is_video_track_with_samples(std::string_view trak)
{
    auto const media = child_box(trak, "mdia");
    auto const handler = child_box(media, "hdlr");
    auto const sizes = child_box(child_box(child_box(media, "minf"), "stbl"), "stsz");
    // The handler type follows four bytes of version and flags and four more bytes, hence offset
    // 8.
    bool const video = handler && handler->size() >= 12 && handler->substr(8, 4) == "vide";
    // In stsz the sample count sits at offset 8, after version and flags and the common sample
    // size. A count of 0 means a track without pictures.
    bool const samples = sizes && sizes->size() >= 12 && big_endian(sizes->substr(8, 4)) > 0;
    return video && samples;
}

bool movie_has_length_and_video(std::string_view moov)
{
    bool length = false;
    bool video = false;
    bool const whole = walk_boxes(moov, 0, moov.size(), [&](Box const& box) {
        auto const content = payload_of(moov, box);
        if (box.type == "mvhd" && content.size() >= 20) {
            // Version 1 stores the two dates before the timescale in 8 bytes each, not 4, and the
            // duration in 8. The timescale thus moves from 12 to 20 and the duration from 16 to
            // 24, and the box needs 32 bytes, not 20.
            bool const wide = content[0] == 1;
            if (!wide || content.size() >= 32) {
                auto const timescale = big_endian(content.substr(wide ? 20 : 12, 4));
                auto const duration = big_endian(content.substr(wide ? 24 : 16, wide ? 8 : 4));
                length = timescale > 0 && duration > 0;
            }
        }
        if (box.type == "trak" && is_video_track_with_samples(content))
            video = true;
    });
    return whole && length && video;
}

// Movie boxes larger than this are not read; none of the program's files comes near it.
constexpr std::uint64_t largest_movie_box = 256 * 1024 * 1024;

Completeness mp4_completeness(RegularFile const& file)
{
    std::uint64_t const end = file.size_bytes();
    std::uint64_t offset = 0;
    bool file_type = false;
    std::uint64_t media_bytes = 0;
    std::optional<Box> movie;
    while (offset < end) {
        // Only the header is read here; the content is stepped over, so even a very large mdat
        // costs one small read.
        auto const header = file.read_at(offset, 16);
        if (header.is_error())
            return Completeness::Broken;
        auto const box = box_at(header.value(), offset, end);
        if (!box)
            return Completeness::Broken;
        if (box->type == "ftyp")
            file_type = true;
        else if (box->type == "mdat")
            media_bytes += box->end - box->payload;
        else if (box->type == "moov")
            movie = box;
        offset = box->end;
    }
    // The boxes may come in any order, so presence is checked after the loop. The size limit comes
    // before the read below, which holds the whole movie box in memory.
    if (!file_type || !movie || media_bytes == 0 || movie->end - movie->payload > largest_movie_box)
        return Completeness::Broken;
    auto const moov = file.read_at(movie->payload, movie->end - movie->payload);
    // A read may return fewer bytes than asked for, and a partial movie box must not be parsed.
    if (moov.is_error() || moov.value().size() != movie->end - movie->payload)
        return Completeness::Broken;
    return movie_has_length_and_video(moov.value()) ? Completeness::Whole : Completeness::Broken;
}

// --- Matroska (WebM) ---------------------------------------------------------------------------

struct Element {
    // Kept with its length-marker bits, as the constants below are written: 0xAE is a whole
    // one-byte id.
    std::uint64_t id { 0 };
    std::optional<std::uint64_t> size; // none: written as unknown
    std::uint64_t payload { 0 };
};

constexpr std::uint64_t ebml_header_id = 0x1A45DFA3;
constexpr std::uint64_t segment_id = 0x18538067;
constexpr std::uint64_t info_id = 0x1549A966;
constexpr std::uint64_t duration_id = 0x4489;
constexpr std::uint64_t tracks_id = 0x1654AE6B;
constexpr std::uint64_t track_entry_id = 0xAE;
constexpr std::uint64_t track_type_id = 0x83;
constexpr std::uint64_t cluster_id = 0x1F43B675;
constexpr std::uint64_t video_track_type = 1;

// The length of a variable-length number from its first byte: one more than its leading
// zero bits; 0 when the byte is 0.
std::size_t variable_length(unsigned char first)
{
    for (std::size_t length = 1; length <= 8; ++length)
        if (first & (0x80 >> (length - 1)))
            return length;
    return 0;
}

// The element whose header starts at `offset`, read from `header` (its first bytes).
std::optional<Element> element_at(std::string_view header, std::uint64_t offset)
{
    if (header.empty())
        return std::nullopt;
    std::size_t const id_length = variable_length(static_cast<unsigned char>(header[0]));
    // Ids are at most four bytes long. The extra byte asked for is the first of the size, which
    // the next step reads.
    if (id_length == 0 || id_length > 4 || header.size() < id_length + 1)
        return std::nullopt;
    std::size_t const size_length = variable_length(static_cast<unsigned char>(header[id_length]));
    if (size_length == 0 || header.size() < id_length + size_length)
        return std::nullopt;
    Element element;
    element.id = big_endian(header.substr(0, id_length));
    // Each size byte gives seven value bits; the marker bit above them is masked off. For one byte
    // the marker is 0x80: 0x84 gives 4, while 0xFF gives 127, all ones, which stands for an
    // unknown size.
    std::uint64_t const marker = std::uint64_t { 1 } << (7 * size_length);
    std::uint64_t const value = big_endian(header.substr(id_length, size_length)) & (marker - 1);
    if (value != marker - 1)
        element.size = value;
    element.payload = offset + id_length + size_length;
    return element;
}

// The elements of `bytes` from `begin` to `end`, each handed to `visit`; false when one has
// no known size or they do not fill the span exactly.
template<typename Visit>
bool walk_elements(std::string_view bytes, std::uint64_t begin, std::uint64_t end, Visit&& visit)
{
    std::uint64_t offset = begin;
    while (offset < end) {
        // Twelve bytes hold the longest header: four of id and eight of size.
        auto const element = element_at(bytes.substr(offset, std::min<std::uint64_t>(12, end - offset)), offset);
        if (!element || !element->size || *element->size > end - element->payload)
            return false;
        visit(*element, bytes.substr(element->payload, *element->size));
        offset = element->payload + *element->size;
    }
    return offset == end;
}

bool has_positive_duration(std::string_view info)
{
    bool positive = false;
    walk_elements(info, 0, info.size(), [&](Element const& element, std::string_view content) {
        if (element.id != duration_id)
            return;
        // The value is a big-endian float of 4 or 8 bytes, so the bits are assembled as an integer
        // and then copied into a floating-point value. The bytes 42 C8 00 00 give 100. Other
        // lengths leave the result as it was, and a NaN fails the comparison.
        std::uint64_t const bits = big_endian(content);
        if (content.size() == 4) {
            float value = 0;
            auto const narrow = static_cast<std::uint32_t>(bits);
            std::memcpy(&value, &narrow, sizeof value);
            positive = value > 0;
        } else if (content.size() == 8) {
            double value = 0;
            std::memcpy(&value, &bits, sizeof value);
            positive = value > 0;
        }
    });
    return positive;
}

bool has_video_track(std::string_view tracks)
{
    bool video = false;
    walk_elements(tracks, 0, tracks.size(), [&](Element const& entry, std::string_view content) {
        if (entry.id != track_entry_id)
            return;
        // The track type lies one level down, inside each entry, so each entry's content is walked
        // in turn.
        walk_elements(content, 0, content.size(), [&](Element const& element, std::string_view value) {
            if (element.id == track_type_id && !value.empty() && value.size() <= 8 && big_endian(value) == video_track_type)
                video = true;
        });
    });
    return video;
}

// Header elements (the segment's information and its tracks) larger than this are not read.
constexpr std::uint64_t largest_header_element = 16 * 1024 * 1024;

Completeness matroska_completeness(RegularFile const& file)
{
    std::uint64_t const end = file.size_bytes();
    auto read_element = [&](std::uint64_t offset) -> std::optional<Element> {
        auto const header = file.read_at(offset, 12);
        if (header.is_error())
            return std::nullopt;
        return element_at(header.value(), offset);
    };
    auto const header = read_element(0);
    if (!header || header->id != ebml_header_id || !header->size)
        return Completeness::Broken;
    // The segment must start right after the EBML header and, by the check below, end exactly at
    // the end of the file.
    auto const segment = read_element(header->payload + *header->size);
    // The muxer writes the segment's length last.
    if (!segment || segment->id != segment_id || !segment->size || segment->payload + *segment->size != end)
        return Completeness::Broken;

    bool duration = false;
    bool video = false;
    bool cluster = false;
    std::uint64_t offset = segment->payload;
    while (offset < end) {
        auto const element = read_element(offset);
        if (!element || !element->size || *element->size > end - element->payload)
            return Completeness::Broken;
        if (element->id == cluster_id)
            cluster = true;
        // An element over the limit is stepped over unread, so its flag stays false and the file
        // ends up Broken. Clusters are only noted, never loaded.
        if ((element->id == info_id || element->id == tracks_id) && *element->size <= largest_header_element) {
            auto const content = file.read_at(element->payload, *element->size);
            if (content.is_error() || content.value().size() != *element->size)
                return Completeness::Broken;
            if (element->id == info_id)
                duration = has_positive_duration(content.value());
            else
                video = has_video_track(content.value());
        }
        offset = element->payload + *element->size;
    }
    return duration && video && cluster ? Completeness::Whole : Completeness::Broken;
}

// --- GIF ---------------------------------------------------------------------------------------

// Reads a file from its start, a large piece at a time.
class SequentialReader {
public:
    explicit SequentialReader(RegularFile const& file)
        : m_file(file)
    {
    }

    // File offset of the next byte to be read, not of the buffer's end.
    std::uint64_t position() const { return m_base + m_at; }

    // The next byte, or none at the end or on a failure.
    std::optional<unsigned char> byte()
    {
        if (m_at == m_buffer.size() && !refill())
            return std::nullopt;
        return static_cast<unsigned char>(m_buffer[m_at++]);
    }

    bool skip(std::uint64_t count)
    {
        // Moves through the buffer piece by piece, refilling as needed, so it succeeds only if all
        // the skipped bytes exist.
        while (count > 0) {
            if (m_at == m_buffer.size() && !refill())
                return false;
            auto const step = std::min<std::uint64_t>(count, m_buffer.size() - m_at);
            m_at += step;
            count -= step;
        }
        return true;
    }

private:
    bool refill()
    {
        // The base moves past the used piece before the next read. On failure the buffer is
        // emptied, so position stays at the end reached and another call adds nothing.
        m_base += m_buffer.size();
        m_at = 0;
        auto piece = m_file.read_at(m_base, 1 << 20);
        if (piece.is_error() || piece.value().empty()) {
            m_buffer.clear();
            return false;
        }
        m_buffer = piece.release_value();
        return true;
    }

    // Not owned: the file must outlive the reader.
    RegularFile const& m_file;
    std::string m_buffer;
    std::uint64_t m_base { 0 }; // file offset of the buffer's first byte
    std::size_t m_at { 0 };
};

bool skip_sub_blocks(SequentialReader& reader)
{
    // Each sub-block is a length byte and that many bytes of data; a length of 0 closes the chain.
    for (;;) {
        auto const length = reader.byte();
        if (!length)
            return false;
        if (*length == 0)
            return true;
        if (!reader.skip(*length))
            return false;
    }
}

// The top bit says whether a table follows, and the low three bits give its size: 0xF7 has 7, so 3
// << 8, or 768 bytes for 256 colours.
std::uint64_t colour_table_bytes(unsigned char packed) { return (packed & 0x80) ? 3u << ((packed & 0x07) + 1) : 0; }

Completeness gif_completeness(RegularFile const& file)
{
    SequentialReader reader(file);
    if (!reader.skip(6 + 4)) // signature, then the screen's width and height
        return Completeness::Broken;
    auto const packed = reader.byte();
    // The two extra bytes are the background colour index and the pixel aspect ratio, which
    // precede the global table.
    if (!packed || !reader.skip(2 + colour_table_bytes(*packed)))
        return Completeness::Broken;
    std::uint64_t images = 0;
    for (;;) {
        auto const block = reader.byte();
        if (!block)
            return Completeness::Broken;
        if (*block == 0x3B) // the trailer, which the muxer writes last
            return images > 0 && reader.position() == file.size_bytes() ? Completeness::Whole : Completeness::Broken;
        // An extension: one label byte, then sub-blocks. It does not count as an image.
        if (*block == 0x21) {
            if (!reader.byte() || !skip_sub_blocks(reader))
                return Completeness::Broken;
            continue;
        }
        // Only an image descriptor is left as valid here; the eight bytes are its position and
        // size.
        if (*block != 0x2C || !reader.skip(8))
            return Completeness::Broken;
        auto const image_packed = reader.byte();
        // The extra byte is the LZW minimum code size, between the local colour table and the
        // image data.
        if (!image_packed || !reader.skip(colour_table_bytes(*image_packed) + 1) || !skip_sub_blocks(reader))
            return Completeness::Broken;
        ++images;
    }
}

} // namespace

Completeness media_completeness(std::filesystem::path const& path)
{
    auto const file = RegularFile::open(path, platform::Links::Refuse);
    if (file.is_error())
        return Completeness::Broken;
    auto const head = file.value().read_at(0, 12);
    if (head.is_error())
        return Completeness::Broken;
    std::string_view const bytes = head.value();
    // An empty file counts as cut short, not as an unknown format.
    if (bytes.empty())
        return Completeness::Broken;
    if (bytes.size() >= 8 && bytes.substr(4, 4) == "ftyp")
        return mp4_completeness(file.value());
    if (bytes.size() >= 4 && big_endian(bytes.substr(0, 4)) == ebml_header_id)
        return matroska_completeness(file.value());
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a"))
        return gif_completeness(file.value());
    // Reached when no signature matches; callers must treat it apart from Broken.
    return Completeness::Unknown;
}

} // namespace vimlo
