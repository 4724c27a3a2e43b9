#pragma once

// A folder of the program's own inside a folder where others may put entries too (the hidden
// holder in the output folder, a take's work folder): made with mkdir, opened without following
// a link, and every file in it looked at, made, renamed and removed through that descriptor.
// A link that stands under the folder's name, or is put there meanwhile, never sends a write or
// a removal into another folder.
//
// The output folder is the user's, not the program's, and its path may lead through links of
// theirs; but a take's files take their names there through its descriptor all the same, held
// from the moment the placing begins, so that what becomes of a path meanwhile never moves where
// a name is given or taken.

#include "lib/result.h"
#include "platform/file_descriptor.h"
#include "platform/file_facts.h"
#include "platform/file_io.h"
#include "platform/regular_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo::platform {

class OwnFolder {
public:
    // The folder at `path`, made when nothing has the name. A link, or anything else than a
    // folder, under the name is the system's error, and is left as it is.
    [[nodiscard]] static Result<OwnFolder> make(std::filesystem::path path);
    // The folder at `path`; none when nothing has the name, and the system's error for a link or
    // anything else than a folder there.
    [[nodiscard]] static Result<std::optional<OwnFolder>> open(std::filesystem::path path);
    // The user's folder at `path`, as its links lead now (the output folder, which may be a
    // link to another disk), held from now on. A missing folder is the system's error.
    [[nodiscard]] static Result<OwnFolder> hold(std::filesystem::path path);

    // Where it was opened; for what is told, and for programs that take a path.
    std::filesystem::path const& path() const { return m_path; }
    // The device and inode of the folder itself.
    [[nodiscard]] Result<FolderIdentity> identity() const;

    // The folder `name` in it, made when nothing has the name, as make does.
    [[nodiscard]] Result<OwnFolder> make_folder(std::string_view name) const;
    // The folder `name` in it, as open does.
    [[nodiscard]] Result<std::optional<OwnFolder>> open_folder(std::string_view name) const;
    // Removes the folder `name` with the files it holds; nothing when nothing has the name. A
    // link or a file under the name is the system's error, and stays.
    [[nodiscard]] Result<void> remove_folder(std::string_view name) const;
    // Removes its empty folder `name` when that is the folder `which` (one held elsewhere, known
    // by its identity): false, and nothing removed, when nothing has the name or another entry
    // has it now (a link, another folder), which stays.
    [[nodiscard]] Result<bool> remove_empty_folder(std::string_view name, FolderIdentity const& which) const;

    // Whether the user this program runs as owns the folder (every entry of a file system
    // without owners, FAT or exFAT, is the mounting user's).
    [[nodiscard]] Result<bool> is_this_users() const;
    // The same of its entry `name` itself (a link is not followed); none when nothing has the name.
    [[nodiscard]] Result<std::optional<bool>> entry_is_this_users(std::string_view name) const;
    // A path that reaches the entry `name` (or, without one, the folder) through this folder's
    // descriptor, for this process and for the children it starts with it among their arguments
    // (process.h): the folder moved away and a link put under its name changes nothing of where
    // a read or a write through it goes. Valid while this object lives.
    [[nodiscard]] std::filesystem::path held_path(std::string_view name = {}) const;
    // Every byte of its regular file `name`, as read_regular_file reads (regular_file.h).
    [[nodiscard]] Result<std::string> read_file(std::string_view name, std::uint64_t most_bytes, Owner) const;
    // Its regular file `name`, opened as RegularFile::open_in does.
    [[nodiscard]] Result<RegularFile> open_file(std::string_view name, Owner) const;
    // Its file `name`, made when `LockFile` lets it (as lock_file makes one, file_io.h), with its
    // exclusive lock taken without waiting: never through a link ("Too many levels of symbolic
    // links"), and only a regular file ("No such device or address" for anything else, which is
    // left as it is); another holder's lock is the system's "would block".
    [[nodiscard]] Result<FileDescriptor> lock_file(std::string_view name, LockFile) const;

    // The names of its entries, folders among them.
    [[nodiscard]] Result<std::vector<std::string>> names() const;
    // The regular file `name` in it (a link is not followed); none when there is none.
    [[nodiscard]] Result<std::optional<FileIdentity>> identity_of(std::string_view name) const;
    // What the entry `name` itself is, as entry_facts_in answers (file_facts.h): its length, its
    // last write, and whether it is a regular file and not a link.
    [[nodiscard]] std::optional<FileFacts> facts_of(std::string_view name) const;
    // Whether any entry has the name: a file, a folder, a link (one that leads nowhere too), or
    // one that cannot be looked at, which counts as there.
    [[nodiscard]] bool has_entry(std::string_view name) const;
    // A whole copy of the regular file `from_name` of `from` (never through a link) as the new
    // file `name` here (any entry of that name is the system's "file exists"), on the disk when
    // this answers; removed on failure.
    [[nodiscard]] Result<void> copy_in(OwnFolder const& from, std::string_view from_name, std::string_view name) const;
    // Renames the entry `name` to `new_name` in `into` (this folder or another) unless an entry
    // has that name: false then, nothing moved.
    [[nodiscard]] Result<bool> move_to(std::string_view name, OwnFolder const& into, std::string_view new_name) const;
    // Removes the entry `name` unless it is a folder; nothing when there is none.
    [[nodiscard]] Result<void> remove(std::string_view name) const;
    // Removes every entry but folders.
    [[nodiscard]] Result<void> remove_files() const;
    // Brings its entries to the disk.
    [[nodiscard]] Result<void> flush() const;

private:
    OwnFolder(std::filesystem::path path, FileDescriptor folder)
        : m_path(std::move(path))
        , m_folder(std::move(folder))
    {
    }

    std::filesystem::path m_path;
    FileDescriptor m_folder;
};

// Removes the folder at `path` with the files it holds; nothing when nothing has the name. A
// link or a file under the name is the system's error, and stays.
[[nodiscard]] Result<void> remove_own_folder(std::filesystem::path const& path);

} // namespace vimlo::platform
