#pragma once

// Looking at and reading files that must be plain files: a link, a pipe, a device or a folder
// in their place is told apart at once, never opened, never waited on.

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vimlo::platform {

enum class EntryKind {
    Missing,
    RegularFile,
    Link, // a symbolic link, whatever it names
    Folder,
    Other, // a pipe, a socket or a device
};

struct Entry {
    EntryKind kind { EntryKind::Missing };
    std::uint64_t size_bytes { 0 }; // of a regular file; 0 for the others
};

// What the name itself is, without following a link. A name whose folder is missing is
// Missing; a folder that may not be looked into answers the system's error.
[[nodiscard]] Result<Entry> entry_at(std::filesystem::path const&);

enum class Links {
    Follow, // a link to a regular file opens that file
    Refuse, // a link in the last place of the path is an error, and nothing but a regular file is opened
};

// A regular file opened for reading. Opening never blocks: a pipe, a device or a folder
// answers an error at once.
enum class Owner {
    Anyone,   // a file of the user's own folders
    ThisUser, // a file found where others may put files: one of another user's is refused
};

class RegularFile {
public:
    [[nodiscard]] static Result<RegularFile> open(std::filesystem::path const&, Links);
    // The entry `name` of the open folder (a name, never a path) when it is a regular file and
    // not a link, looked at before it is opened so that nothing else (a device, a pipe) is ever
    // opened: a link is "Too many levels of symbolic links", a folder "Is a directory", anything
    // else "No such device or address", and, with `Owner::ThisUser`, a file of another user's
    // "Operation not permitted".
    [[nodiscard]] static Result<RegularFile> open_in(FileDescriptor const& folder, std::string_view name, Owner);

    // The length when it was opened.
    std::uint64_t size_bytes() const { return m_size_bytes; }
    // Up to `length` bytes from `offset`; fewer at the end of the file.
    [[nodiscard]] Result<std::string> read_at(std::uint64_t offset, std::size_t length) const;
    FileDescriptor const& descriptor() const { return m_file; }
    // A path to this very file for this process and for the children it starts, which keep the
    // descriptor (process.h): what stands under the name it was opened by now changes nothing.
    [[nodiscard]] std::filesystem::path held_path() const;
    // The first `most_bytes` and whether that is all of it: a file that is longer, or grows
    // past them as it is read, is not whole.
    [[nodiscard]] Result<std::string> read_whole(std::uint64_t most_bytes) const;

private:
    [[nodiscard]] static Result<RegularFile> open_at(int folder, char const* name, Owner);
    friend Result<std::string> read_regular_file(std::filesystem::path const&, std::uint64_t, Owner);

    RegularFile(FileDescriptor file, std::uint64_t size_bytes)
        : m_file(std::move(file))
        , m_size_bytes(size_bytes)
    {
    }
    FileDescriptor m_file;
    std::uint64_t m_size_bytes { 0 };
};

// Every byte of a file that the program reads back as it wrote it (a record, a journal, a log,
// a side file) but that stands where others may put files: never followed through a link,
// never a pipe, a device or a folder, never longer than `most_bytes`. Each of those, and a
// file of another user's when `Owner::ThisUser` is asked, is an error and is read no further:
// the system's "Too many levels of symbolic links", "Is a directory", "No such device or
// address", "File too large" and "Operation not permitted". A file that is not there is
// "No such file or directory". Nothing is opened that is not a regular file, so opening never
// waits and never wakes a device.
[[nodiscard]] Result<std::string> read_regular_file(std::filesystem::path const&, std::uint64_t most_bytes,
    Owner = Owner::Anyone);
// The same for the entry `name` of the open folder `folder` (a name, never a path), reached
// through that descriptor.
[[nodiscard]] Result<std::string> read_regular_file_in(FileDescriptor const& folder, std::string_view name,
    std::uint64_t most_bytes, Owner = Owner::Anyone);

// Whether the user this program runs as owns the open file or folder. On a file system without
// owners (FAT, exFAT) every entry is the mounting user's.
[[nodiscard]] Result<bool> owned_by_this_user(FileDescriptor const&);

} // namespace vimlo::platform
