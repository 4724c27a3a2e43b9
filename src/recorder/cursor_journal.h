#pragma once

// The cursor track of a take as it goes. The input sampler appends what it took to a file in
// the work folder at least once a second, one JSON object a line, so that a take whose program
// died keeps its cursor, clicks and keys for the recovery to give the recording. A line that a
// cut-off write left unfinished is ignored when the journal is read.
//
//   {"h":1080,"nocursor":true,"w":1920}     the first line: the take's capture size and setting
//   {"p":[0.02,512,300]}                    a cursor position {t, x, y}
//   {"c":[1.5,512,300]}                     a left-button press {t, x, y}
//   {"k":[2.25,"Ctrl+C"]}                   a key caption {t, label}

#include "platform/file_descriptor.h"
#include "recorder/cursor_sample.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace vimlo {

inline constexpr std::string_view cursor_journal_name = "cursor.jsonl";

// The most of a journal that is read back: the sampler writes about 4.6 MB an hour (a point
// every 20 ms, a click or a key now and then), so that this holds more than fifty hours of one
// take. A longer journal is no take's, and is not read.
inline constexpr std::uint64_t cursor_journal_most_bytes = 256ull * 1024 * 1024;

struct CursorJournalHeader {
    std::int32_t width { 0 }; // the capture size of the start
    std::int32_t height { 0 };
    bool nocursor { false };  // the take was captured without the system cursor
    bool operator==(CursorJournalHeader const&) const = default;
};

// Touched by one thread at a time: the sampler's, once it runs.
class CursorJournalWriter {
public:
    // A new journal file in `work_folder` holding the header line. None when it cannot be
    // made: the take is then sampled as before, its track kept in memory until the stop.
    [[nodiscard]] static std::optional<CursorJournalWriter> start(std::filesystem::path const& work_folder,
        CursorJournalHeader const&);

    void add_point(CursorSample const&);
    void add_click(CursorSample const&);
    void add_key(KeyPress const&);

    // Appends every line added since the last flush in one write. Lines that a failed write
    // lost stay lost; the next ones start on a line of their own.
    void flush();

private:
    explicit CursorJournalWriter(platform::FileDescriptor file)
        : m_file(std::move(file))
    {
    }
    void add_sample(char kind, CursorSample const&);

    platform::FileDescriptor m_file;
    std::string m_pending;     // whole lines not yet written
    bool m_line_cut { false }; // the last write may have stopped inside a line
};

struct CursorJournal {
    CursorJournalHeader header;
    InputSamples samples;
};

// The journal in `work_folder`; none when there is none, when it cannot be read as a journal is
// (a link, anything else than a regular file, another user's, longer than
// cursor_journal_most_bytes) or when its first line is not a header. Lines that are not whole
// entries are skipped.
[[nodiscard]] std::optional<CursorJournal> read_cursor_journal(std::filesystem::path const& work_folder);

} // namespace vimlo
