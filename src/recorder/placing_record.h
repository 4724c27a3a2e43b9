#pragma once

// The record a take's placing keeps in its work folder, so that a start after a kill or a
// power cut reads how far the placing got instead of guessing it from which files are there.
// It is replaced whole at each step and reaches the disk before the step's work begins: it
// names the recording chosen and every file the take puts into the output folder, each known
// by its identity, so that nothing is ever taken back that is not this take's own.

#include "lib/result.h"
#include "platform/file_facts.h"
#include "platform/file_io.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// Short, as the work folder's every other name: a folder whose path comes close to the
// system's limit takes its longest one, system.stretches.jsonl, and no more.
inline constexpr std::string_view placing_record_name = "placing";
// What builds before the record left: the name chosen, and nothing of how far the placing got.
inline constexpr std::string_view older_placed_marker_name = "placed.txt";

enum class PlacingStep {
    // The name is chosen and the files are about to take their names beside it: until the
    // next step nothing of the work folder goes, and a start takes back what the record names
    // and makes the take again.
    Chosen,
    // The recording has its name in the output folder, and it and the folder's entry are on the
    // disk: the take is saved, and a start only finishes what is left, never makes it again.
    Named,
};

// A file the take puts into the output folder beside the recording.
struct PlacedFile {
    std::string suffix; // of the recording's name; empty for the recording itself
    platform::FileIdentity identity;
    bool operator==(PlacedFile const&) const = default;
};

struct PlacingRecord {
    PlacingStep step { PlacingStep::Chosen };
    std::filesystem::path recording; // the name chosen, absolute
    // Chosen: the files about to take their names, side files first; Named: those that did.
    std::vector<PlacedFile> files;
    // The side files (by suffix) still to be made from what the work folder keeps.
    std::vector<std::string> left;
    bool operator==(PlacingRecord const&) const = default;
};

// The record as the file holds it: a line a field, paths escaped so that any name fits.
[[nodiscard]] std::string placing_record_text(PlacingRecord const&);
// None for a text that is not a whole record.
[[nodiscard]] std::optional<PlacingRecord> parse_placing_record(std::string_view text);

// Replaces the folder's record, on the disk with its name before this answers ok.
[[nodiscard]] platform::DurableReplacement write_placing_record(std::filesystem::path const& work_folder,
    PlacingRecord const&);

// The folder's record; none when it has none. One that cannot be read, or does not read as a
// record, is an error: the folder is then kept as it is.
[[nodiscard]] Result<std::optional<PlacingRecord>> read_placing_record(std::filesystem::path const& work_folder);

// The recording that an older build's marker names, when the folder has one.
[[nodiscard]] std::optional<std::filesystem::path> older_placed_recording_of(std::filesystem::path const& work_folder);

} // namespace vimlo
