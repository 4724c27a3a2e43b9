#include "recorder/sound_journal.h"

#include "platform/file_io.h"
#include "platform/regular_file.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vimlo {

namespace {

using WallClock = std::chrono::system_clock;

std::string line_of(std::size_t index, SoundStretchStart const& stretch)
{
    std::string line = "{\"f\":" + std::to_string(stretch.frame) + ",\"s\":" + std::to_string(index);
    if (stretch.captured_at) {
        auto const us = std::chrono::duration_cast<std::chrono::microseconds>(stretch.captured_at->time_since_epoch());
        line += ",\"us\":" + std::to_string(us.count());
    }
    return line + "}\n";
}

struct JournalLine {
    std::size_t index { 0 };
    SoundStretchStart stretch;
};

// The sample arithmetic of the alignment is signed: a frame past this one is no frame of a file.
constexpr std::uint64_t last_frame = std::numeric_limits<std::int64_t>::max();
// The last microsecond after 1970 that the wall clock's time points hold; the capture never
// writes a moment before 1970.
constexpr std::uint64_t last_us = std::chrono::duration_cast<std::chrono::microseconds>(WallClock::duration::max()).count();

// A line whose values no capture writes is refused as a torn one is.
std::optional<JournalLine> read_line(std::string_view text)
{
    auto const line = nlohmann::json::parse(text, nullptr, /* allow_exceptions */ false);
    if (!line.is_object())
        return std::nullopt;
    auto const frame = line.find("f");
    auto const index = line.find("s");
    if (frame == line.end() || index == line.end() || !frame->is_number_unsigned() || !index->is_number_unsigned()
        || frame->get<std::uint64_t>() > last_frame)
        return std::nullopt;
    JournalLine read { index->get<std::size_t>(), { frame->get<std::uint64_t>(), std::nullopt } };
    if (auto const us = line.find("us"); us != line.end()) {
        if (!us->is_number_unsigned() || us->get<std::uint64_t>() > last_us)
            return std::nullopt;
        read.stretch.captured_at = WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(
            std::chrono::microseconds(static_cast<std::int64_t>(us->get<std::uint64_t>()))));
    }
    return read;
}

} // namespace

std::filesystem::path sound_journal_path(std::filesystem::path const& wav)
{
    auto path = wav;
    path.replace_extension("stretches.jsonl");
    return path;
}

std::optional<SoundJournalWriter> SoundJournalWriter::start(std::filesystem::path const& wav)
{
    auto file = platform::create_new_file(sound_journal_path(wav));
    if (file.is_error())
        return std::nullopt;
    return SoundJournalWriter(file.release_value());
}

void SoundJournalWriter::record(std::size_t index, SoundStretchStart const& stretch)
{
    auto text = line_of(index, stretch);
    if (m_line_cut)
        text.insert(text.begin(), '\n');
    m_line_cut = m_file.write_all(text).is_error();
}

std::optional<SoundStretches> read_sound_journal(std::filesystem::path const& wav)
{
    auto text = platform::read_regular_file(sound_journal_path(wav), sound_journal_most_bytes, platform::Owner::ThisUser);
    if (text.is_error())
        return std::nullopt;
    SoundStretches stretches;
    std::string_view rest = text.value();
    // Only lines that end in a line feed were written whole.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        auto const line = read_line(rest.substr(0, end));
        rest.remove_prefix(end + 1);
        // The capture goes from stretch to stretch and never back. A stretch whose lines were
        // lost leaves its place empty; the ones after it hold theirs.
        if (!line || (!stretches.empty() && line->index < stretches.rbegin()->first))
            continue;
        stretches[line->index] = line->stretch;
    }
    return stretches;
}

} // namespace vimlo
