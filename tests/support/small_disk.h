#pragma once

// A small disk of its own (a 16 MB tmpfs, or as large as asked) mounted on a folder for the
// length of a test, to show what a full disk does, or what crossing to another disk does.
// Mounting needs root; a test without it is skipped.

#include <filesystem>
#include <string>

namespace vimlo::test {

class SmallDisk {
public:
    // Creates the folder and mounts the disk on it; mounted() says whether that worked, and
    // why_not() why it did not.
    explicit SmallDisk(std::filesystem::path folder, int megabytes = 16);
    ~SmallDisk();
    SmallDisk(SmallDisk const&) = delete;
    SmallDisk& operator=(SmallDisk const&) = delete;

    bool mounted() const { return m_mounted; }
    std::string const& why_not() const { return m_why_not; }
    std::filesystem::path const& folder() const { return m_folder; }

    // Takes every block the disk has left with a file named "filler".
    void fill() const;

private:
    std::filesystem::path m_folder;
    bool m_mounted { false };
    std::string m_why_not;
};

} // namespace vimlo::test
