#include "ffmpeg/diagnostics_text.h"

namespace vimlo {

std::string without_given_text(std::string_view text, std::string_view given)
{
    if (given.empty())
        return std::string(text);
    std::string kept;
    kept.reserve(text.size());
    for (auto at = text.find(given); at != std::string_view::npos; at = text.find(given)) {
        kept += text.substr(0, at);
        text.remove_prefix(at + given.size());
    }
    kept += text;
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
