#pragma once

// The set of local files the page may load through the asset protocol: glob patterns fixed
// at start plus folders allowed while the program runs. Every check is made on the file's
// canonical path, so "..", symbolic links and doubled slashes cannot lead out of it.

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace vimlo::shell {

class FileScope {
public:
    // Patterns are absolute paths in which a segment "**" matches any number of segments
    // and "*", "?" and "[...]" match within one name.
    void allow_pattern(std::string const& pattern);
    // Returns false when the folder does not exist (nothing is then added).
    bool allow_directory(std::filesystem::path const& folder, bool recursive);

    // The canonical path of an existing regular file inside the scope, or empty.
    std::filesystem::path resolve(std::filesystem::path const& requested) const;

private:
    struct Folder {
        std::filesystem::path path; // canonical
        bool recursive { false };
    };

    bool covers(std::filesystem::path const& canonical) const;

    mutable std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_patterns; // split at "/", base resolved
    std::vector<Folder> m_folders;
};

// Pattern segments against path segments; exposed for the tests of the matcher.
bool glob_segments_match(std::vector<std::string> const& pattern, std::vector<std::string> const& path);

} // namespace vimlo::shell
