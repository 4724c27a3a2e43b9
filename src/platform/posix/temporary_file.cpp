/*
 * Builds a file under a random name and then gives it its final name by a rename, so the
 * destination is not seen half copied. The object holds a path and an open descriptor; a non-empty
 * path means the name still has to be unlinked. All the move functions go through move_to(), which
 * clears the path once the name is no longer this object's to delete. The destructor unlinks a
 * name still held.
 */
#include "platform/temporary_file.h"

#include "platform/posix/file_copy.h"
#include "platform/posix/folder_sync.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo::platform {

namespace {

std::string random_letters(std::size_t count)
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937_64 generator { std::random_device {}() ^ static_cast<std::uint64_t>(::getpid()) };
    // sizeof counts the terminating zero and the bounds are inclusive, so 62 letters give 63 - 2 =
    // 61, the last valid index.
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += letters[pick(generator)];
    return text;
}

bool same_file(struct stat const& a, struct stat const& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }


} // namespace

Result<TemporaryFile> TemporaryFile::create(std::filesystem::path const& folder, std::string_view prefix, std::string_view suffix)
{
    // Only a name clash is worth another try, and six characters out of 62 give about 57 billion
    // names. Another error, such as a missing folder, ends the loop at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto path = folder / (std::string(prefix) + random_letters(6) + std::string(suffix));
        // O_EXCL fails on any entry of that name, a link included, so nothing is ever opened
        // through one.
        int const fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
            return TemporaryFile(std::move(path), FileDescriptor(fd));
        if (errno != EEXIST)
            return AppError::io(errno);
    }
    return AppError::io(EEXIST);
}

TemporaryFile::~TemporaryFile() { remove(); }

// The exchange leaves the other path empty for certain, which a plain move does not promise;
// otherwise the other destructor could unlink the file taken over here.
TemporaryFile::TemporaryFile(TemporaryFile&& other) noexcept
    : m_path(std::exchange(other.m_path, {}))
    , m_file(std::move(other.m_file))
{
}

TemporaryFile& TemporaryFile::operator=(TemporaryFile&& other) noexcept
{
    if (this != &other) {
        remove();
        m_path = std::exchange(other.m_path, {});
        m_file = std::move(other.m_file);
    }
    return *this;
}

void TemporaryFile::remove()
{
    if (!m_path.empty())
        (void)::unlink(m_path.c_str());
    m_path.clear();
    m_file.close();
}

Result<void> TemporaryFile::copy_from(RegularFile const& source)
{
    // Truncating does not move the file offset, so without the seek a second copy would start with
    // a hole.
    if (::ftruncate(m_file.fd(), 0) != 0 || ::lseek(m_file.fd(), 0, SEEK_SET) < 0)
        return AppError::io(errno);
    auto const copied = VIMLO_TRY(copy_contents(source.descriptor().fd(), m_file));
    if (copied != source.size_bytes())
        return AppError::io(EIO); // the source changed its length while it was copied
    return {};
}

Result<void> TemporaryFile::move_over(std::filesystem::path const& destination)
{
    VIMLO_TRY(move_to(destination, Taking::Replace));
    return {};
}

Result<bool> TemporaryFile::move_unless_taken(std::filesystem::path const& destination)
{
    return move_to(destination, Taking::Refuse);
}

DurableReplacement TemporaryFile::move_over_durably(std::filesystem::path const& destination)
{
    DurableReplacement outcome;
    auto moved = move_to(destination, Taking::Replace, Flush::First, &outcome.on_disk);
    // A failed move puts the same error in both results. When just the folder sync fails, in_place
    // keeps its initial value and on_disk alone carries the error.
    if (moved.is_error()) {
        outcome.in_place = moved.release_error();
        outcome.on_disk = outcome.in_place;
    }
    return outcome;
}

Result<std::filesystem::path> TemporaryFile::move_over_or_keep(std::filesystem::path const& destination)
{
    // Copied first because move_to() clears m_path even when the file keeps its name.
    auto const own_name = m_path;
    if (VIMLO_TRY(move_to(destination, Taking::ReplaceOrKeep, Flush::Never)))
        return destination;
    return own_name;
}

Result<bool> TemporaryFile::move_to(std::filesystem::path const& destination, Taking taking, Flush flush,
    Result<void>* folder_flushed)
{
    // The callers' errno is passed by value before remove() runs, since unlink and close may
    // change it.
    auto failed = [this](int error) -> Result<bool> {
        remove();
        return AppError::io(error);
    };
    // The content reaches the disk before the name does, so that the destination never names a
    // file whose data a crash could lose.
    if (flush == Flush::First && ::fsync(m_file.fd()) != 0)
        return failed(errno);
    struct stat ours {};
    struct stat named {};
    if (::fstat(m_file.fd(), &ours) != 0)
        return failed(errno);
    if (::lstat(m_path.c_str(), &named) != 0)
        return failed(errno);
    if (!S_ISREG(named.st_mode) || !same_file(ours, named)) {
        // Not ours any more: whatever is there now is left alone.
        m_path.clear();
        m_file.close();
        return AppError::io(EEXIST);
    }
    if (taking == Taking::Refuse) {
        if (::renameat2(AT_FDCWD, m_path.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EEXIST)
                return failed(errno);
            remove();
            return false;
        }
    } else if (::rename(m_path.c_str(), destination.c_str()) != 0) {
        // In a folder with the sticky bit (mode 1777, as /tmp) only an entry's owner may remove
        // or replace it, and the refusal is EPERM, before any other check of the entry.
        if (errno != EPERM || taking != Taking::ReplaceOrKeep)
            return failed(errno);
        // Clearing the path without unlinking leaves the finished file under its own name, past
        // the life of this object.
        m_path.clear();
        m_file.close();
        return false;
    }
    // The file now stands at the destination, so a failed folder sync below deletes nothing and
    // the answer is still true.
    m_path.clear();
    m_file.close();
    if (flush == Flush::Never)
        return true;
    int const flush_error = sync_folder(destination.parent_path());
    if (folder_flushed && flush_error != 0)
        *folder_flushed = AppError::io(flush_error);
    return true;
}

} // namespace vimlo::platform
