#pragma once

// Files the program makes for itself beside the files it writes for the user: a result being
// written before it replaces an earlier one, and the helper files of one operation. Each has a
// name that no entry held before (made exclusively, so an existing file or a link is never
// opened), and is removed when its owner goes unless it was moved into place.

#include "lib/result.h"
#include "platform/file_descriptor.h"
#include "platform/file_io.h"
#include "platform/regular_file.h"

#include <filesystem>
#include <string_view>

namespace vimlo::platform {

class TemporaryFile {
public:
    // A new empty file `folder`/`prefix` + six letters or digits + `suffix`, readable and
    // writable as the process's permission mask allows.
    [[nodiscard]] static Result<TemporaryFile> create(std::filesystem::path const& folder, std::string_view prefix,
        std::string_view suffix);

    ~TemporaryFile();
    TemporaryFile(TemporaryFile&& other) noexcept;
    TemporaryFile& operator=(TemporaryFile&& other) noexcept;
    TemporaryFile(TemporaryFile const&) = delete;
    TemporaryFile& operator=(TemporaryFile const&) = delete;

    std::filesystem::path const& path() const { return m_path; }

    FileDescriptor const& descriptor() const { return m_file; }

    // Appends all of these bytes.
    [[nodiscard]] Result<void> write(std::string_view bytes) { return m_file.write_all(bytes); }
    // Every byte of the source, from its start; the copy is checked against the source's length.
    [[nodiscard]] Result<void> copy_from(RegularFile const& source);

    // Puts the file in the place of `destination` in one step, once its content is on the disk:
    // whatever held that name (an earlier file, or a link, whose target is left alone) is
    // replaced whole, and on any failure it is left as it was and this file is removed. Refused
    // when something else has taken this file's name meanwhile.
    [[nodiscard]] Result<void> move_over(std::filesystem::path const& destination);
    // The same, except that the file takes the name only when no entry has it: false then, and
    // this file is removed, so that another's file that took the name meanwhile is never
    // written over.
    [[nodiscard]] Result<bool> move_unless_taken(std::filesystem::path const& destination);
    // As move_over, and it is said whether the folder's entry reached the disk too, for a file
    // that a later start acts on (a record of what was done).
    [[nodiscard]] DurableReplacement move_over_durably(std::filesystem::path const& destination);
    // Puts a file that nothing reads after a crash, and that its next use makes again (the
    // region still), in the place of `destination` as move_over does, without bringing it to
    // the disk first. Where the name is an entry this user may not replace (another user's, in
    // a folder where only an entry's owner may remove it, as in a shared temporary folder), the
    // file keeps its own name instead, and is no longer removed when this object goes. Answers
    // where the file is now; on any other failure it is removed, as by move_over.
    [[nodiscard]] Result<std::filesystem::path> move_over_or_keep(std::filesystem::path const& destination);

private:
    TemporaryFile(std::filesystem::path path, FileDescriptor file)
        : m_path(std::move(path))
        , m_file(std::move(file))
    {
    }
    void remove();
    enum class Taking {
        Replace,
        Refuse,
        ReplaceOrKeep, // a refused replacement keeps the file under its own name
    };
    enum class Flush {
        First, // the content on the disk before the name, the folder's entry after it
        Never, // for a file that nothing reads after a crash
    };
    // Answers false when the file did not take the name: the destination was taken (Refuse, and
    // the file is removed) or may not be replaced (ReplaceOrKeep, and the file is kept). The
    // folder's flush is answered in `folder_flushed` when it is given; otherwise a failure of it
    // leaves the file in place and is not reported.
    [[nodiscard]] Result<bool> move_to(std::filesystem::path const& destination, Taking, Flush = Flush::First,
        Result<void>* folder_flushed = nullptr);

    std::filesystem::path m_path; // empty once moved or removed
    FileDescriptor m_file; // kept open so that the name can be checked to be still this file
};

} // namespace vimlo::platform
