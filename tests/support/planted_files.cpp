#include "support/planted_files.h"

#include "support/media.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sys/stat.h>

namespace vimlo::test {

namespace fs = std::filesystem;

namespace {

// A file as a tree shows it: short files in full, so that a failure shows what changed; a longer
// one by its length and a hash of its bytes, which a change shows as well, without a failure
// message of megabytes.
std::string file_text(std::string const& bytes)
{
    if (bytes.size() <= 256)
        return "file: " + bytes;
    return "file of " + std::to_string(bytes.size()) + " bytes hashed " + std::to_string(std::hash<std::string> {}(bytes));
}

} // namespace

std::map<std::string, std::string> tree_of(fs::path const& top, std::vector<fs::path> const& leave_out)
{
    std::map<std::string, std::string> tree;
    if (!fs::is_directory(top))
        return tree;
    for (auto entry = fs::recursive_directory_iterator(top); entry != fs::recursive_directory_iterator(); ++entry) {
        auto const& path = entry->path();
        // Lexically, since fs::relative would resolve a planted link to its target.
        auto const name = path.lexically_relative(top).string();
        if (entry->is_symlink()) {
            tree[name] = "link to " + fs::read_symlink(path).string();
        } else if (entry->is_directory()) {
            if (std::ranges::find(leave_out, path) != leave_out.end())
                entry.disable_recursion_pending();
            else
                tree[name] = "folder";
        } else {
            tree[name] = file_text(read_bytes(path));
        }
    }
    return tree;
}

std::string recorded_identity(fs::path const& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
    return std::to_string(status.st_ino) + " " + std::to_string(status.st_size);
}

std::string planted_record_text(std::string_view step, fs::path const& recording,
    std::vector<std::pair<std::string, std::string>> const& files, std::string const& holder, std::vector<std::string> const& left)
{
    std::string text = "vimlo take placing 2\nstep " + std::string(step) + "\nrecording " + recording.string() + "\n";
    if (!holder.empty())
        text += "holder " + holder + "\n";
    for (auto const& [which, identity] : files)
        text += "file " + which + " " + identity + "\n";
    for (auto const& suffix : left)
        text += "left " + suffix + "\n";
    return text + "end\n";
}

void write_text(fs::path const& file, std::string const& text)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

} // namespace vimlo::test
