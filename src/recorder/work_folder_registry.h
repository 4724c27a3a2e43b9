#pragma once

// Where the sessions this program started keep their work, so that a later start finds a
// work folder again after the output folder was changed or moved: one small file per session
// in the program's own settings folder, holding the work folder's path and nothing else.

#include "lib/result.h"
#include "platform/file_descriptor.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace vimlo {

// <home>/.vimlo/sessions
[[nodiscard]] std::filesystem::path work_folder_registry_dir();

// The entry of one session's work folder. A session drops it once its recording is made. An
// entry that goes without being dropped (a stop that failed, a paused session replaced)
// stays for a later start's recovery, moved first to wherever the folder has gone meanwhile
// (the output folder renamed), or removed when the folder itself is gone.
class WorkFolderEntry {
public:
    // Writes the entry for `work_folder` (an existing folder) into `registry_dir`.
    [[nodiscard]] static Result<WorkFolderEntry> create(std::filesystem::path const& registry_dir,
        std::filesystem::path const& work_folder);

    WorkFolderEntry(WorkFolderEntry&&) noexcept;
    WorkFolderEntry& operator=(WorkFolderEntry&&) noexcept;
    WorkFolderEntry(WorkFolderEntry const&) = delete;
    WorkFolderEntry& operator=(WorkFolderEntry const&) = delete;
    ~WorkFolderEntry();

    // The folder is done with: its entry goes.
    void drop();

    // Whether the folder is no longer where the entry was made for it (its output folder
    // renamed or moved, or the folder removed).
    [[nodiscard]] bool folder_has_moved() const;

    std::filesystem::path const& entry_file() const { return m_entry_file; }

private:
    WorkFolderEntry(std::filesystem::path registry_dir, std::filesystem::path entry_file, std::filesystem::path folder,
        platform::FileDescriptor folder_handle);
    void follow_folder();

    std::filesystem::path m_registry_dir;
    std::filesystem::path m_entry_file; // empty once dropped or moved from
    std::filesystem::path m_folder;     // as the entry names it
    platform::FileDescriptor m_folder_handle;
};

// The entry of a session starting in `work_folder`, in the program's registry; none when it
// cannot be written (the settings folder read-only): the folder is then still found where
// the session made it.
[[nodiscard]] std::optional<WorkFolderEntry> register_work_folder(std::filesystem::path const& work_folder);

struct RegisteredFolder {
    std::filesystem::path entry_file;
    std::filesystem::path folder; // absolute, named as a work folder
};

// Every readable entry of the registry. An entry that names no work folder (not an absolute
// path, or not a work folder's name) is removed: the program never wrote it.
[[nodiscard]] std::vector<RegisteredFolder> registered_work_folders(std::filesystem::path const& registry_dir);

// Removes one entry; an entry already gone is no error.
void remove_registry_entry(std::filesystem::path const& entry_file);

} // namespace vimlo
