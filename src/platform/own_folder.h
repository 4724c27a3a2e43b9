#pragma once

// A folder of the program's own inside a folder where others may put entries too (the hidden
// holder in the output folder, a take's work folder): made with mkdir, opened without following
// a link, and every file in it looked at, made, renamed and removed through that descriptor.
// A link that stands under the folder's name, or is put there meanwhile, never sends a write or
// a removal into another folder.

#include "lib/result.h"
#include "platform/file_descriptor.h"
#include "platform/file_facts.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace vimlo::platform {

class OwnFolder {
public:
    // The folder at `path`, made when nothing has the name. A link, or anything else than a
    // folder, under the name is the system's error, and is left as it is.
    [[nodiscard]] static Result<OwnFolder> make(std::filesystem::path path);
    // The folder at `path`; none when nothing has the name, and the system's error for a link or
    // anything else than a folder there.
    [[nodiscard]] static Result<std::optional<OwnFolder>> open(std::filesystem::path path);

    // Where it was opened; for what is told, and for programs that take a path.
    std::filesystem::path const& path() const { return m_path; }

    // The regular file `name` in it (a link is not followed); none when there is none.
    [[nodiscard]] Result<std::optional<FileIdentity>> identity_of(std::string_view name) const;
    // A whole copy of the regular file `from` as the new file `name` here (any entry of that
    // name is the system's "file exists"), on the disk when this answers; removed on failure.
    [[nodiscard]] Result<void> copy_in(std::filesystem::path const& from, std::string_view name) const;
    // Renames the file `name` to `to` unless an entry has that name: false then, nothing moved.
    [[nodiscard]] Result<bool> move_out(std::string_view name, std::filesystem::path const& to) const;
    // Renames `from` to `name` here unless an entry has that name: false then, nothing moved.
    [[nodiscard]] Result<bool> move_in(std::filesystem::path const& from, std::string_view name) const;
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
