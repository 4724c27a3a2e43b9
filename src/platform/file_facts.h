#pragma once

// What the file system says about one file, without opening it. Core code asks here instead
// of calling stat itself.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vimlo::platform {

struct FileFacts {
    std::uint64_t size_bytes { 0 };
    std::uint64_t modified_ms { 0 }; // since the Unix epoch; 0 for a time before it
    bool regular { false };          // a plain file (after following links), not a folder or device
    bool operator==(FileFacts const&) const = default;
};

// The facts of the file a path names, following links; nullopt when it cannot be asked
// (missing, a dangling link, no permission on the folder).
std::optional<FileFacts> file_facts(std::filesystem::path const&);

} // namespace vimlo::platform
