#pragma once

// Looking at and reading files that must be plain files: a link, a pipe, a device or a folder
// in their place is told apart at once, never opened, never waited on.

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <cstdint>
#include <filesystem>
#include <string>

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
    Refuse, // a link in the last place of the path is an error
};

// A regular file opened for reading. Opening never blocks: a pipe, a device or a folder
// answers an error at once.
class RegularFile {
public:
    [[nodiscard]] static Result<RegularFile> open(std::filesystem::path const&, Links);

    // The length when it was opened.
    std::uint64_t size_bytes() const { return m_size_bytes; }
    // Up to `length` bytes from `offset`; fewer at the end of the file.
    [[nodiscard]] Result<std::string> read_at(std::uint64_t offset, std::size_t length) const;
    FileDescriptor const& descriptor() const { return m_file; }

private:
    RegularFile(FileDescriptor file, std::uint64_t size_bytes)
        : m_file(std::move(file))
        , m_size_bytes(size_bytes)
    {
    }
    FileDescriptor m_file;
    std::uint64_t m_size_bytes { 0 };
};

} // namespace vimlo::platform
