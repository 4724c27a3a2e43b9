#pragma once

// What the file system says about one file, without opening it. Core code asks here instead
// of calling stat itself.

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vimlo::platform {

struct FileFacts {
    std::uint64_t size_bytes { 0 };
    std::uint64_t modified_ms { 0 }; // since the Unix epoch; 0 for a time before it
    bool regular { false };          // a plain file (after following links), not a folder or device
    bool operator==(FileFacts const&) const = default;
};

// The facts of the file a path names, following links; nullopt when it cannot be asked
// (missing, a dangling link, no permission on the folder).
std::optional<FileFacts> file_facts(std::filesystem::path const&);

// The facts of the entry `name` (a name, never a path) of the open folder `folder` itself, a link
// not followed: a link is not regular, whatever it names. None when nothing has the name or it
// cannot be looked at.
[[nodiscard]] std::optional<FileFacts> entry_facts_in(FileDescriptor const& folder, std::string_view name);

// Which file a name holds: the same inode and length mean the same file, whatever it was
// called when it was looked at, so that a file put somewhere can be known again without
// trusting its name. The device number is not part of it: a disk mounted again (a USB disk on
// another port, a btrfs volume) comes back under another one, with every file the same.
struct FileIdentity {
    std::uint64_t inode { 0 };
    std::uint64_t size_bytes { 0 };
    bool operator==(FileIdentity const&) const = default;
};

// The identity of the regular file that the name itself holds (a link is not followed): none
// when nothing has the name or something else than a regular file has it; the system's error
// when it cannot be looked at (no permission, a disk that fails).
[[nodiscard]] Result<std::optional<FileIdentity>> regular_file_identity(std::filesystem::path const&);
// The identity of the open file itself, wherever its name has gone since.
[[nodiscard]] Result<FileIdentity> file_identity(FileDescriptor const&);

// Where a folder is now: two folders of one device take a file from each other by a rename.
// Only for the moment it is asked; a device number is never kept past a mount.
struct FolderIdentity {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    bool operator==(FolderIdentity const&) const = default;
};

// The device and inode of the folder (links followed).
[[nodiscard]] Result<FolderIdentity> folder_identity(std::filesystem::path const& folder);

} // namespace vimlo::platform
