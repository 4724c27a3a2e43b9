#pragma once

// The files the program writes and reads itself: whole small files (the settings file, the
// cursor side files), the files children write to, and the session folder's lock, with every
// failure as the system's error.

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vimlo::platform {

// Every byte of the file. A folder answers its read error ("Is a directory").
[[nodiscard]] Result<std::string> read_whole_file(std::filesystem::path const&);

// Replaces the file with these bytes so that it holds either the old content or all of the
// new, whatever happens meanwhile: the bytes go to a new file in the same folder, reach the
// disk, and that file is renamed over the old one. On failure the old file is untouched and
// the new one removed. A link is kept, and the file that it names is replaced.
[[nodiscard]] Result<void> replace_file_atomically(std::filesystem::path const&, std::string_view bytes);
// What a replacement that a later start relies on did: the new file is in place once
// `in_place` is ok, and on the disk with its name once `on_disk` is ok too. A file in place but
// not known to be on the disk may still come back as the old one after a power cut.
struct DurableReplacement {
    Result<void> in_place;
    Result<void> on_disk;
};
// As replace_file_atomically, the folder's entry flushed too, and each failure said.
[[nodiscard]] DurableReplacement replace_file_durably(std::filesystem::path const&, std::string_view bytes);
// Puts a new file of these bytes under the name unless an entry has it (a link that leads
// nowhere too), so that it is there whole or not at all: the bytes reach the disk under a new
// hidden name in the same folder, which then takes the name in one step that never replaces.
// False when the name was taken, and nothing is left behind; on failure nothing is either.
[[nodiscard]] Result<bool> create_file_whole(std::filesystem::path const&, std::string_view bytes);

// Creates the file, or empties it when it exists, for writing.
[[nodiscard]] Result<FileDescriptor> create_truncated(std::filesystem::path const&);
// Creates a file that did not exist, for writing; any entry of that name, a link included, is
// the system's "file exists" error, so nothing is ever written through a link.
[[nodiscard]] Result<FileDescriptor> create_new_file(std::filesystem::path const&);
// Writes these bytes into `path`, a file made for them that did not exist (any entry of that
// name is the system's "file exists" error), whole and on the disk when this answers. On
// failure the file is removed again.
[[nodiscard]] Result<void> write_new_file(std::filesystem::path const& path, std::string_view bytes);
// Replaces the file's content with these bytes.
[[nodiscard]] Result<void> write_file(std::filesystem::path const&, std::string_view bytes);
// Copies the regular file `from` (a link followed) into `to`, a file made for it that did not
// exist, whole and on the disk when this answers. On failure, which is the system's own error
// (a full disk is "No space left on device"), `to` is removed again.
[[nodiscard]] Result<void> copy_to_new_file(std::filesystem::path const& from, std::filesystem::path const& to);

// Brings the file's content to the disk: until then a crash or a power cut can lose what was
// written, even under a name that survives. The file itself is never changed.
[[nodiscard]] Result<void> flush_file_to_disk(std::filesystem::path const&);
// Brings the folder's entries (a file renamed into it, one made in it) to the disk: a rename
// reaches the disk only with its folder.
[[nodiscard]] Result<void> flush_folder_to_disk(std::filesystem::path const& folder);

// Writes and flushes a little into a new file in the folder and removes it again: the
// system's error when the folder does not take it (a full disk, a read-only one). This tells
// a full disk from a failure of a child's own, whose text does not carry the system's error.
[[nodiscard]] Result<void> check_folder_takes_writes(std::filesystem::path const& folder);

// A new folder inside `parent` named `prefix` and six characters that no other entry there
// has.
[[nodiscard]] Result<std::filesystem::path> create_unique_folder(std::filesystem::path const& parent, std::string_view prefix);

// Renames `from` to `to` unless an entry of that name exists, in one step: false then, and
// nothing moved.
[[nodiscard]] Result<bool> rename_unless_taken(std::filesystem::path const& from, std::filesystem::path const& to);

// A file read or written a piece at a time through the C library, for files too large to hold
// whole (a recording's sound); closed when the handle goes.
struct StreamClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StreamFile = std::unique_ptr<std::FILE, StreamClose>;

// Opens the file with a C library mode ("rb", "wb"...).
[[nodiscard]] Result<StreamFile> open_stream_file(std::filesystem::path const&, char const* mode);

// A handle on a folder that stays with the folder when it is renamed or moved.
[[nodiscard]] Result<FileDescriptor> open_folder_handle(std::filesystem::path const&);
// Where the folder of such a handle is now; nullopt once it has been removed (or its path
// cannot be read).
[[nodiscard]] std::optional<std::filesystem::path> current_folder_path(FileDescriptor const& folder_handle);

enum class LockFile {
    MustBeNew, // the file is created, and it is an error that it exists
    MayExist,  // the file is created when it is missing
};

// Opens the file and takes its exclusive lock without waiting. The lock is held for as long
// as the descriptor is open and goes with the process, however it ends; another holder's lock
// answers the system's "would block" error.
[[nodiscard]] Result<FileDescriptor> lock_file(std::filesystem::path const&, LockFile);

} // namespace vimlo::platform
