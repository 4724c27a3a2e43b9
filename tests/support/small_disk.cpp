/*
 * Mounts a tmpfs of limited size for the object's lifetime; a failed mount is kept as text for the
 * test to read instead of being thrown.
 */
#include "support/small_disk.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace vimlo::test {

SmallDisk::SmallDisk(std::filesystem::path folder, int megabytes)
    : m_folder(std::move(folder))
{
    std::filesystem::create_directories(m_folder);
    auto const size = "size=" + std::to_string(megabytes) + "m";
    if (::mount("tmpfs", m_folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, size.c_str()) == 0)
        m_mounted = true;
    else
        m_why_not = std::strerror(errno);
}

SmallDisk::~SmallDisk()
{
    // A detached unmount succeeds even while files on the disk are still open.
    if (m_mounted)
        ::umount2(m_folder.c_str(), MNT_DETACH);
}

void SmallDisk::fill() const
{
    int const fd = ::open((m_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot make the filler");
    std::string const block(64 * 1024, 'x');
    // Goes on until a write fails; single bytes then take the space too small for a block.
    while (::write(fd, block.data(), block.size()) > 0) { }
    while (::write(fd, block.data(), 1) > 0) { }
    ::close(fd);
}

} // namespace vimlo::test
