#include "ffmpeg/diagnostics_text.h"

#include "platform/file_descriptor.h"

#include <algorithm>

namespace vimlo {

namespace {

// ffmpeg's log writes each control byte but the backspace, tab, line feed, vertical tab, form
// feed and carriage return as '?', in the lines that repeat a path too; DEL and the bytes above
// it are kept.
std::string as_ffmpeg_logs(std::string_view given)
{
    std::string logged(given);
    std::replace_if(logged.begin(), logged.end(),
        [](char byte) { return (byte >= 0x01 && byte <= 0x07) || (byte >= 0x0e && byte <= 0x1f); }, '?');
    return logged;
}

} // namespace

std::string without_given_text(std::string_view text, std::string_view given)
{
    if (given.empty())
        return std::string(text);
    auto const logged = as_ffmpeg_logs(given);
    // Both forms are as long as the given path; the one found first is taken out first.
    auto const next = [&] { return std::min(text.find(given), text.find(logged)); };
    std::string kept;
    kept.reserve(text.size());
    for (auto at = next(); at != std::string_view::npos; at = next()) {
        kept += text.substr(0, at);
        text.remove_prefix(at + given.size());
    }
    kept += text;
    return kept;
}

std::string without_held_paths(std::string_view text, std::vector<std::string> const& arguments)
{
    std::vector<std::string> held;
    for (auto const& argument : arguments)
        if (platform::is_held_path(argument))
            held.push_back(argument);
    // The longer first, so that "/proc/self/fd/12" is never cut down to "2" by "/proc/self/fd/1".
    std::ranges::sort(held, [](std::string const& a, std::string const& b) { return a.size() > b.size(); });
    std::string kept(text);
    for (auto const& path : held) {
        kept = without_given_text(kept, path + ": ");
        kept = without_given_text(kept, path);
    }
    return kept;
}

bool has_line(std::string_view text, std::string_view wanted)
{
    bool found = false;
    for_each_line(text, [&](std::string_view line) {
        found = line == wanted;
        return found;
    });
    return found;
}

} // namespace vimlo
