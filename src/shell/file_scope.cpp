/*
 * Decides whether a requested file lies in the allowed scope. Folders and the literal start of
 * patterns are resolved when they are added, and a request is resolved before it is compared, so
 * both sides have the same form. Patterns are matched segment by segment, folders component by
 * component. The mutex guards the two lists, and the file system is asked outside it.
 */
#include "shell/file_scope.h"

#include <fnmatch.h>

namespace vimlo::shell {

namespace fs = std::filesystem;

namespace {

// Empty segments vanish: "/a//b/" gives "a" and "b", and "/" gives an empty list.
std::vector<std::string> split_segments(std::string const& text)
{
    std::vector<std::string> segments;
    std::string current;
    for (char c : text) {
        if (c == '/') {
            if (!current.empty())
                segments.push_back(std::move(current));
            // A moved-from string has no specified content, so it is cleared before reuse.
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty())
        segments.push_back(std::move(current));
    return segments;
}

bool has_glob(std::string const& segment)
{
    return segment.find_first_of("*?[") != std::string::npos;
}

// The pattern's leading literal folders are resolved like a requested path would be, so that a
// temporary folder reached through a symbolic link (say /tmp -> /private/tmp) still matches.
std::vector<std::string> resolve_pattern_base(std::vector<std::string> segments)
{
    std::size_t literal = 0;
    while (literal + 1 < segments.size() && !has_glob(segments[literal]))
        ++literal;
    if (literal == 0)
        return segments;
    fs::path base = "/";
    for (std::size_t i = 0; i < literal; ++i)
        base /= segments[i];
    std::error_code error;
    // The weak form accepts a base whose tail does not exist yet and still resolves the part that
    // does.
    fs::path const canonical = fs::weakly_canonical(base, error);
    if (error)
        return segments;
    auto resolved = split_segments(canonical.string());
    resolved.insert(resolved.end(), segments.begin() + static_cast<long>(literal), segments.end());
    return resolved;
}

// Whole components are compared, so /a/bc is not within /a/b.
bool is_within(fs::path const& folder, fs::path const& file, bool recursive)
{
    auto folder_it = folder.begin();
    auto file_it = file.begin();
    for (; folder_it != folder.end(); ++folder_it, ++file_it) {
        if (file_it == file.end() || *folder_it != *file_it)
            return false;
    }
    // The folder itself is no file; what remains must be one name, or any depth when recursive.
    std::size_t remaining = 0;
    for (; file_it != file.end(); ++file_it)
        ++remaining;
    return remaining >= 1 && (recursive || remaining == 1);
}

} // namespace

bool glob_segments_match(std::vector<std::string> const& pattern, std::vector<std::string> const& path)
{
    // Plain backtracking over "**"; patterns here have at most one of them.
    auto match = [&](auto& self, std::size_t p, std::size_t s) -> bool {
        if (p == pattern.size())
            return s == path.size();
        if (pattern[p] == "**") {
            for (std::size_t skip = s; skip <= path.size(); ++skip) {
                if (self(self, p + 1, skip))
                    return true;
            }
            return false;
        }
        if (s == path.size())
            return false;
        // A segment holds no slash, so "*" stays within one name; without flags it also matches a
        // leading dot.
        if (fnmatch(pattern[p].c_str(), path[s].c_str(), 0) != 0)
            return false;
        return self(self, p + 1, s + 1);
    };
    return match(match, 0, 0);
}

void FileScope::allow_pattern(std::string const& pattern)
{
    auto segments = resolve_pattern_base(split_segments(pattern));
    std::lock_guard lock(m_mutex);
    m_patterns.push_back(std::move(segments));
}

bool FileScope::allow_directory(fs::path const& folder, bool recursive)
{
    std::error_code error;
    fs::path canonical = fs::canonical(folder, error);
    if (error || !fs::is_directory(canonical, error))
        return false;
    std::lock_guard lock(m_mutex);
    m_folders.push_back({ std::move(canonical), recursive });
    return true;
}

bool FileScope::covers(fs::path const& canonical) const
{
    auto const segments = split_segments(canonical.string());
    std::lock_guard lock(m_mutex);
    for (auto const& folder : m_folders) {
        if (is_within(folder.path, canonical, folder.recursive))
            return true;
    }
    for (auto const& pattern : m_patterns) {
        if (glob_segments_match(pattern, segments))
            return true;
    }
    return false;
}

fs::path FileScope::resolve(fs::path const& requested) const
{
    // A relative path would depend on the working directory, so it is refused with the same empty
    // answer as the failures below.
    if (!requested.is_absolute())
        return {};
    std::error_code error;
    fs::path canonical = fs::canonical(requested, error);
    if (error || !fs::is_regular_file(canonical, error))
        return {};
    if (!covers(canonical))
        return {};
    return canonical;
}

} // namespace vimlo::shell
