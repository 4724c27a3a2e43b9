#pragma once

// Reading what ffmpeg writes about a run as its own words. Its diagnostics repeat the paths it
// was given, which the user's folder and file names make up, and any of those may hold text
// that looks like a line of ffmpeg's own, line breaks included. A reader takes the path out
// first and then matches whole lines, never words found anywhere in the text.

#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// Calls `visit` with each line of the text, its line end ("\n" or "\r\n") removed, until it
// answers true. A last line without a line end is a line too.
template<typename Visit>
void for_each_line(std::string_view text, Visit visit)
{
    while (!text.empty()) {
        auto const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// The text with every occurrence of `given` (a path as it was handed to ffmpeg) taken out, as
// it was given and as ffmpeg's log writes it: with each control byte 0x01 to 0x07 and 0x0E to
// 0x1F as '?'.
[[nodiscard]] std::string without_given_text(std::string_view text, std::string_view given);

// The text with every held path among a run's arguments (platform::is_held_path, a path to a
// file the program opened itself and handed the child) taken out, with the ": " after it where
// ffmpeg begins a line of its own words with the path. Such a path names nothing to the user;
// what is left reads as ffmpeg's own words ("Invalid data found when processing input").
[[nodiscard]] std::string without_held_paths(std::string_view text, std::vector<std::string> const& arguments);

// Whether one of the text's lines is exactly `wanted`.
[[nodiscard]] bool has_line(std::string_view text, std::string_view wanted);

} // namespace vimlo
