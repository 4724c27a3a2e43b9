#pragma once

// Recordings whose names, folders or titles repeat the lines that ffmpeg writes about a file:
// what the program reads of such a file must be what the file holds.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace vimlo::test {

// What each of them holds: a moving test picture with a tone, H.264 and AAC.
inline constexpr int misleading_width = 320;
inline constexpr int misleading_height = 240;
inline constexpr double misleading_seconds = 2;

struct MisleadingFile {
    char const* what;
    std::string folder; // inside the test's folder; empty for that folder itself
    std::string name;
    std::string title; // written into the file's metadata; empty for none
};

// Named by what it shows, in the test list too.
inline void PrintTo(MisleadingFile const& file, std::ostream* out) { *out << file.what; }

// A name, a title and a folder named like ffmpeg's lines, on one line and across several.
std::vector<MisleadingFile> misleading_files();
// Only those whose folder is named so.
std::vector<MisleadingFile> misleading_folders();

// Makes the file inside `parent` (its folder too) and answers its path.
std::filesystem::path make_misleading_file(MisleadingFile const&, std::filesystem::path const& parent);

} // namespace vimlo::test
