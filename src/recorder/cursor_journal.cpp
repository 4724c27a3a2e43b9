/*
 * Keeps a take's input samples in a line-based file while it runs, and reads them back afterwards.
 * The writer collects whole lines in memory and appends them on flush, with the header always
 * first. The reader takes the first line as the header, then sorts each later line into points,
 * clicks or keys by its one-letter key. Both sides rely on the line feed as the mark of a finished
 * line, which lets a damaged line be dropped without losing those around it.
 */
#include "recorder/cursor_journal.h"

#include "platform/file_io.h"
#include "platform/regular_file.h"
#include "recorder/cursor_data_writer.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace vimlo {

namespace {

std::string header_line(CursorJournalHeader const& header)
{
    return "{\"h\":" + std::to_string(header.height) + ",\"nocursor\":" + (header.nocursor ? "true" : "false")
        + ",\"w\":" + std::to_string(header.width) + "}\n";
}

// Takes whole JSON numbers only: 3.0 is refused because it is a float, and 3000000000 because it
// would not fit in 32 bits and the cast would change it.
std::optional<std::int32_t> read_int32(nlohmann::json const& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    auto const number = value.get<std::int64_t>();
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

// A time as the side file writes it: a number, or null for one that was not finite.
std::optional<double> read_time(nlohmann::json const& value)
{
    // The inverse of serialize_sample_time: null comes back as NaN, so the entry survives. An
    // empty result means the value was no time at all.
    if (value.is_null())
        return std::numeric_limits<double>::quiet_NaN();
    if (!value.is_number())
        return std::nullopt;
    return value.get<double>();
}

std::optional<CursorJournalHeader> read_header(nlohmann::json const& line)
{
    if (!line.is_object())
        return std::nullopt;
    auto const width = line.find("w");
    auto const height = line.find("h");
    auto const nocursor = line.find("nocursor");
    // Extra keys in the header are tolerated, while a missing one makes the whole journal
    // unreadable.
    if (width == line.end() || height == line.end() || nocursor == line.end() || !nocursor->is_boolean())
        return std::nullopt;
    auto const w = read_int32(*width);
    auto const h = read_int32(*height);
    if (!w || !h)
        return std::nullopt;
    return CursorJournalHeader { *w, *h, nocursor->get<bool>() };
}

std::optional<CursorSample> read_sample(nlohmann::json const& entry)
{
    // The size is checked before the indexing below, since reading past the end of a const JSON
    // array is undefined.
    if (!entry.is_array() || entry.size() != 3)
        return std::nullopt;
    auto const t = read_time(entry[0]);
    auto const x = read_int32(entry[1]);
    auto const y = read_int32(entry[2]);
    if (!t || !x || !y)
        return std::nullopt;
    return CursorSample { *t, *x, *y };
}

std::optional<KeyPress> read_key(nlohmann::json const& entry)
{
    if (!entry.is_array() || entry.size() != 2 || !entry[1].is_string())
        return std::nullopt;
    auto const t = read_time(entry[0]);
    if (!t)
        return std::nullopt;
    return KeyPress { *t, entry[1].get<std::string>() };
}

void read_entry(std::string_view text, InputSamples& samples)
{
    auto const line = nlohmann::json::parse(text, nullptr, /* allow_exceptions */ false);
    // With exceptions off, a text that does not parse gives a discarded value, which is no object,
    // so broken and blank lines leave here too.
    if (!line.is_object() || line.size() != 1)
        return;
    auto const first = line.begin();
    auto const& kind = first.key();
    auto const& entry = first.value();
    // A line of another kind falls through all three branches and is ignored.
    if (kind == "p") {
        if (auto sample = read_sample(entry))
            samples.points.push_back(*sample);
    } else if (kind == "c") {
        if (auto sample = read_sample(entry))
            samples.clicks.push_back(*sample);
    } else if (kind == "k") {
        if (auto key = read_key(entry))
            samples.keys.push_back(std::move(*key));
    }
}

} // namespace

std::optional<CursorJournalWriter> CursorJournalWriter::start(std::filesystem::path const& work_folder,
    CursorJournalHeader const& header)
{
    // The name is fixed, so one work folder serves one take's journal.
    auto file = platform::create_new_file(work_folder / cursor_journal_name);
    if (file.is_error())
        return std::nullopt;
    CursorJournalWriter writer(file.release_value());
    // The header is put in m_pending directly and flushed before anyone can add a sample, because
    // the reader accepts it only as the first line.
    writer.m_pending = header_line(header);
    writer.flush();
    return writer;
}

// Only adds to m_pending; nothing reaches the file until flush. The kind goes in unescaped, so it
// must be a plain letter that read_entry knows.
void CursorJournalWriter::add_sample(char kind, CursorSample const& sample)
{
    m_pending += "{\"";
    m_pending += kind;
    m_pending += "\":[";
    m_pending += serialize_sample_time(sample.t);
    m_pending += ',';
    m_pending += std::to_string(sample.x);
    m_pending += ',';
    m_pending += std::to_string(sample.y);
    m_pending += "]}\n";
}

void CursorJournalWriter::add_point(CursorSample const& sample)
{
    add_sample('p', sample);
}

void CursorJournalWriter::add_click(CursorSample const& sample)
{
    add_sample('c', sample);
}

void CursorJournalWriter::add_key(KeyPress const& key)
{
    m_pending += "{\"k\":[" + serialize_sample_time(key.t) + "," + nlohmann::json(key.label).dump() + "]}\n";
}

void CursorJournalWriter::flush()
{
    if (m_pending.empty() || !m_file.is_open())
        return;
    // After a failed write the file may end in a fragment such as {"p":[1.0,5. The leading line
    // feed closes it, so that read_entry drops the fragment alone; without it the next good entry
    // would be joined to it and lost. If the failed write left nothing behind, this only makes a
    // blank line, which is skipped.
    if (m_line_cut)
        m_pending.insert(m_pending.begin(), '\n');
    m_line_cut = m_file.write_all(m_pending).is_error();
    // Cleared even after a failure: writing the same text again could repeat entries that did
    // reach the file, and the buffer would grow while the disk stays full.
    m_pending.clear();
}

std::optional<CursorJournal> read_cursor_journal(std::filesystem::path const& work_folder)
{
    auto text = platform::read_regular_file(work_folder / cursor_journal_name, cursor_journal_most_bytes, platform::Owner::ThisUser);
    if (text.is_error())
        return std::nullopt;
    // A view into text, which has to stay alive until the loop below is done.
    std::string_view rest = text.value();
    auto const header_end = rest.find('\n');
    if (header_end == std::string_view::npos)
        return std::nullopt;
    auto const header = read_header(nlohmann::json::parse(rest.substr(0, header_end), nullptr, false));
    if (!header)
        return std::nullopt;
    rest.remove_prefix(header_end + 1);

    // What follows the last line feed is never parsed, even if it happens to be valid JSON: a
    // number at its end could have been cut short.
    CursorJournal journal { *header, {} };
    // Only lines that end in a line feed were written whole.
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        read_entry(rest.substr(0, end), journal.samples);
        rest.remove_prefix(end + 1);
    }
    return journal;
}

} // namespace vimlo
