#pragma once

// What someone who can write the output folder (a shared, synced or removable one) puts there,
// and how a test sees whether a start changed anything of it or of the rest of the home.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vimlo::test {

// Every entry under `top` and what it holds (a file's bytes, or a long one's length and hash; a
// link's target), links not followed; the folders of `leave_out` left out with what they hold.
// Nothing for a folder that is gone.
std::map<std::string, std::string> tree_of(std::filesystem::path const& top, std::vector<std::filesystem::path> const& leave_out = {});

// "{inode} {length}" of the file itself, as a record names it: what anyone who can list its
// folder can read.
std::string recorded_identity(std::filesystem::path const& file);

// A take's record as the program writes it, with a line for each of `files`: {"recording" or a
// side file's suffix, its "{inode} {length}"}.
std::string planted_record_text(std::string_view step, std::filesystem::path const& recording,
    std::vector<std::pair<std::string, std::string>> const& files, std::string const& holder = {},
    std::vector<std::string> const& left = {});

// Writes the file with these bytes, replacing what it held.
void write_text(std::filesystem::path const& file, std::string const& text);

} // namespace vimlo::test
