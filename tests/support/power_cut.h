#pragma once

// What a power cut leaves of a folder on a file system with delayed allocation (ext4's default,
// XFS): every name change made before it is kept, and the data of every file written since it
// was last flushed is lost; a file made since comes back empty, one that was there comes back as
// it last reached the disk. What the process did is read from strace's logs of it (the
// options of `tracing`), so that a process killed at any system call can be cut off after it.
//
// The cut starts from the moment the disk was brought up to date (the PowerCut's making): a file
// made or changed since counts as on the disk only where a logged call flushed it and nothing
// logged wrote it again. Only the traced process's own calls are seen, so a file that its
// untraced children or threads wrote (segments, sound) is on the disk only once the traced
// process flushed it, as a real stop finds the files of a short take: still in the page cache.
//
// The bench's fault table uses the same model through tests/support/power_cut_tool.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::test {

class PowerCut {
public:
    // Brings the folder's file system to the disk (syncfs) and remembers every file under `root` with its
    // bytes, as the disk now holds them.
    explicit PowerCut(std::filesystem::path root);

    // The files remembered, kept in `folder` (by their paths under the root) for a process that
    // applies the cut later, and taken from there again.
    void keep(std::filesystem::path const& folder) const;
    static PowerCut kept(std::filesystem::path root, std::filesystem::path const& folder);

    // The strace options that log what the process does to files into `log`: opening, writing,
    // flushing, renaming and removing, each descriptor with its path.
    static std::vector<std::string> tracing(std::filesystem::path const& log);

    // Leaves under the root what the disk holds after a power cut right after the logged
    // process's last call; several logs are one process's calls in their order.
    void apply(std::filesystem::path const& log) const;
    void apply(std::vector<std::filesystem::path> const& logs) const;

private:
    PowerCut() = default;

    std::filesystem::path m_root;
    std::map<std::filesystem::path, std::string> m_on_disk; // regular files and their bytes
};

// A file as the file system knows it, whatever its name.
struct FileOnDisk {
    std::uint64_t device { 0 };
    std::uint64_t inode { 0 };
    bool operator==(FileOnDisk const&) const = default;
};

// Whether the log shows a flush of the file under that path that answered well.
bool flushed_in_log(std::filesystem::path const& log, std::filesystem::path const& file);

// The regular file under that name, when there is one.
std::optional<FileOnDisk> file_on_disk(std::filesystem::path const&);

// Empties every file under `root` that is one of `lost`: their data never reached the disk (a
// flush of them failed, which the system reports once only), and a power cut takes it.
void lose_data_of(std::filesystem::path const& root, std::vector<FileOnDisk> const& lost);

} // namespace vimlo::test
