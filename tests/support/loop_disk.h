#pragma once

// A disk of its own for a test: an ext4 file system in an image file, mounted on a folder
// through a loop device. Mounted again through another loop device it comes back with every
// file as it was (the same inodes) under another device number, as a USB disk plugged into
// another port does. Needs root and loop devices; a test without them is skipped.

#include <filesystem>
#include <string>

namespace vimlo::test {

class LoopDisk {
public:
    // Makes the image beside the folder, and mounts it on the folder, which is made.
    explicit LoopDisk(std::filesystem::path folder, int megabytes = 64);
    ~LoopDisk();
    LoopDisk(LoopDisk const&) = delete;
    LoopDisk& operator=(LoopDisk const&) = delete;

    bool mounted() const { return !m_device.empty(); }
    std::string const& why_not() const { return m_why_not; }
    std::filesystem::path const& folder() const { return m_folder; }

    // Unmounts the disk and mounts it again through another loop device; false when that failed.
    bool mount_again();

private:
    bool unmount();

    std::filesystem::path m_folder;
    std::filesystem::path m_image;
    std::string m_device;
    std::string m_why_not;
};

} // namespace vimlo::test
