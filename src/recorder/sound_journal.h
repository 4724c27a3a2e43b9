#pragma once

// Where each stretch of a take begins in its sound file, written beside the file as the take
// runs, so that a take whose program died has its sound lined up with its picture as its stop
// would have done. One JSON object a line, written whole as each stretch begins and again once
// the stretch's packets have dated it; the last line of a stretch holds.
//
//   {"f":0,"s":0,"us":1797388998394323}      stretch 0 begins at frame 0 of the file, its
//                                             sound captured at that microsecond of the wall
//                                             clock (since 1970)
//   {"f":96000,"s":1}                         stretch 1 begins at frame 96000, time unknown
//
// A line that a cut-off write left unfinished, one out of order, or one whose values no capture
// writes (a frame past 2^63 - 1, a moment before 1970 or past what the clock holds) is skipped
// on reading. A stretch whose lines are all lost keeps its place empty; those after it keep theirs.

#include "platform/file_descriptor.h"
#include "recorder/sound_stretch.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace vimlo {

// The most of a journal that is read back: two lines of some 50 bytes a stretch, so that this
// holds a hundred thousand pauses. A longer journal is no take's, and is not read.
inline constexpr std::uint64_t sound_journal_most_bytes = 16 * 1024 * 1024;

// "system.stretches.jsonl" for "system.wav".
[[nodiscard]] std::filesystem::path sound_journal_path(std::filesystem::path const& wav);

// Touched by the capture's worker thread only.
class SoundJournalWriter {
public:
    // A new journal beside `wav`; none when it cannot be made (the take is then captured as
    // before, and a recovery of it lines nothing up).
    [[nodiscard]] static std::optional<SoundJournalWriter> start(std::filesystem::path const& wav);

    // Stretch `index` as it stands now. A line that a failed write lost stays lost; the next
    // one starts on a line of its own.
    void record(std::size_t index, SoundStretchStart const&);

private:
    explicit SoundJournalWriter(platform::FileDescriptor file)
        : m_file(std::move(file))
    {
    }

    platform::FileDescriptor m_file;
    bool m_line_cut { false }; // the last write may have stopped inside a line
};

// The stretches the journal beside `wav` gives; none when there is no journal, or one that
// cannot be read as a journal is (a link, anything else than a regular file, another user's,
// longer than sound_journal_most_bytes): the sound is then laid as it lies.
[[nodiscard]] std::optional<SoundStretches> read_sound_journal(std::filesystem::path const& wav);

} // namespace vimlo
