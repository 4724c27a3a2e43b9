#pragma once

// The record a take's placing keeps in its work folder, so that a start after a kill or a
// power cut reads how far the placing got instead of guessing it from which files are there.
// It is replaced whole at each step and reaches the disk before the step's work begins. Its
// commit point is the first step: from the moment it says the recording is made, that file is
// the take, and a start only carries the placing forward, never makes the take again.

#include "lib/result.h"
#include "platform/file_facts.h"
#include "platform/file_io.h"
#include "platform/own_folder.h"

#include <cstdint>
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

// The most of a record that is read. A whole record is a few lines and one path (at most 4095
// bytes, each escaped byte two): under 10 KiB. A longer one (or a link, a device, a pipe) is
// damaged, never read to its end.
inline constexpr std::uint64_t placing_record_most_bytes = 64 * 1024;
// The most of an older build's marker that is read: it held one path and nothing else.
inline constexpr std::uint64_t older_placed_marker_most_bytes = 16 * 1024;

// The hidden folder in the output folder where a take's copies wait when the output folder is on
// another disk: this prefix, then the work folder's device and inode in hexadecimal.
inline constexpr std::string_view holder_folder_prefix = ".vimlo-placing-";
// The holder of the take of the work folder that is now `work_folder`.
[[nodiscard]] std::string holder_folder_name(platform::FolderIdentity const& work_folder);
// Whether `name` is one this build gives a holder folder: a plain name, never a path.
[[nodiscard]] bool is_holder_folder_name(std::string_view name);

// Whether `name` is a name this program gives a recording: "vimlo-{stamp}.mp4", the stamp as
// "%Y%m%d-%H%M%S", then "-N" for each number it may have been given (the work folder's, when two
// sessions began in one second, and the name's own, when the name was taken), at most two.
[[nodiscard]] bool is_own_recording_name(std::string_view name);

enum class PlacingStep {
    // The recording (and each side file of `files`) is made in the work folder and whole on the
    // disk there: the take is saved. A start puts it under a name; nothing makes it again.
    Made,
    // The name is chosen and the files are about to take their names beside it, from where they
    // wait (the work folder, or the holder). A start finds each where it is: still waiting, it
    // takes its name; under its name, it has it; nowhere, it was named and then removed or
    // renamed by its owner, and stays as they left it.
    Chosen,
    // The recording has its name in the output folder, and it and the folder's entry are on the
    // disk: a start only finishes the side files left.
    Named,
};

// A file of the take, known by its identity wherever it is.
struct PlacedFile {
    std::string suffix; // of the recording's name; empty for the recording itself
    platform::FileIdentity identity;
    bool operator==(PlacedFile const&) const = default;
};

struct PlacingRecord {
    PlacingStep step { PlacingStep::Made };
    // Made: the name the take asks for; Chosen and Named: the name chosen. Absolute.
    std::filesystem::path recording;
    // The holder folder's name in the recording's folder when the files wait there (Chosen) or
    // were copied through it; empty when they are renamed from the work folder.
    std::string holder;
    // Made: the files made; Chosen: those about to take their names, side files first; Named:
    // those that did.
    std::vector<PlacedFile> files;
    // The side files (by suffix) still to be made from what the work folder keeps.
    std::vector<std::string> left;
    bool operator==(PlacingRecord const&) const = default;
};

// The record as the file holds it: a line a field, paths escaped so that any name fits.
[[nodiscard]] std::string placing_record_text(PlacingRecord const&);
// None for a text that is not a whole record, one that holds a NUL byte (which the system
// would read as the end of a path), or one made or chosen that names no recording. The first
// build's records (which named the device and had no step Made) read as what they meant.
[[nodiscard]] std::optional<PlacingRecord> parse_placing_record(std::string_view text);

// Replaces the folder's record, on the disk with its name before this answers ok.
[[nodiscard]] platform::DurableReplacement write_placing_record(platform::OwnFolder const& work_folder,
    PlacingRecord const&);

// The folder's record; none when it has none. One that cannot be read (a link, anything else
// than a regular file, another user's, one longer than placing_record_most_bytes), or does not
// read as a record, is an error: the folder is then kept as it is.
[[nodiscard]] Result<std::optional<PlacingRecord>> read_placing_record(platform::OwnFolder const& work_folder);

// The recording that an older build's marker names; none when the folder has no marker. One
// that cannot be read (as a record cannot) or names no absolute path is an error: the folder is
// then kept as it is.
[[nodiscard]] Result<std::optional<std::filesystem::path>> older_placed_recording_of(platform::OwnFolder const& work_folder);

} // namespace vimlo
