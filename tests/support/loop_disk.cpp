#include "support/loop_disk.h"

#include "support/background_process.h"
#include "support/child_process.h"

namespace vimlo::test {

namespace {

namespace fs = std::filesystem;

// The loop device that now holds the image; empty when none could be had.
std::string attach(fs::path const& image)
{
    auto device = run_and_read({ "losetup", "--find", "--show", image.string() });
    while (!device.empty() && (device.back() == '\n' || device.back() == ' '))
        device.pop_back();
    return device;
}

} // namespace

LoopDisk::LoopDisk(fs::path folder, int megabytes)
    : m_folder(std::move(folder))
    , m_image(m_folder.string() + ".img")
{
    fs::create_directories(m_folder);
    {
        std::error_code error;
        fs::resize_file(m_image, 0, error); // a file of that name from an earlier run is made anew
    }
    if (run_program({ "truncate", "-s", std::to_string(megabytes) + "M", m_image.string() }) != 0
        || run_program({ "mkfs.ext4", "-q", "-F", m_image.string() }) != 0) {
        m_why_not = "cannot make an ext4 image (mkfs.ext4)";
        return;
    }
    auto device = attach(m_image);
    if (device.empty() || run_program({ "mount", device, m_folder.string() }) != 0) {
        if (!device.empty())
            (void)run_program({ "losetup", "-d", device });
        m_why_not = "cannot mount a loop device here";
        return;
    }
    m_device = device;
}

LoopDisk::~LoopDisk()
{
    (void)unmount();
    std::error_code ignored;
    fs::remove(m_image, ignored);
}

bool LoopDisk::unmount()
{
    if (m_device.empty())
        return true;
    bool const unmounted = run_program({ "umount", m_folder.string() }) == 0;
    (void)run_program({ "losetup", "-d", m_device });
    m_device.clear();
    return unmounted;
}

bool LoopDisk::mount_again()
{
    // The device held until the next is found, so that the next is another.
    auto const held = m_device;
    if (run_program({ "umount", m_folder.string() }) != 0)
        return false;
    auto const next = attach(m_image);
    (void)run_program({ "losetup", "-d", held });
    m_device.clear();
    if (next.empty() || run_program({ "mount", next, m_folder.string() }) != 0) {
        if (!next.empty())
            (void)run_program({ "losetup", "-d", next });
        return false;
    }
    m_device = next;
    return true;
}

} // namespace vimlo::test
