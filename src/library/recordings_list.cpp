#include "library/recordings_list.h"

#include "lib/utf8.h"
#include "platform/own_folder.h"

#include <algorithm>

namespace vimlo {

namespace {

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::ranges::equal(a, b, [&](char x, char y) { return lower(x) == lower(y); });
}

// The text after the last dot, when the name has one that is not its first character
// (a name such as ".mp4" has no extension).
std::string_view extension_of(std::string_view file_name)
{
    auto const dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return {};
    return file_name.substr(dot + 1);
}

} // namespace

nlohmann::ordered_json to_json(RecordingFile const& file)
{
    return {
        { "path", file.path },
        { "name", file.name },
        { "sizeBytes", file.size_bytes },
        { "modifiedMs", file.modified_ms },
    };
}

bool is_recording_name(std::string_view file_name)
{
    if (!is_valid_utf8(file_name))
        return false;
    auto const extension = extension_of(file_name);
    if (!equals_ignoring_ascii_case(extension, "mp4"))
        return false;
    if (!file_name.starts_with("vimlo-"))
        return false;
    if (file_name.find("-export.") != std::string_view::npos)
        return false;
    return !file_name.ends_with(".webcam.mp4") && !file_name.ends_with(".processed.mp4");
}

std::vector<RecordingFile> list_recordings_in(std::filesystem::path const& folder)
{
    std::vector<RecordingFile> files;
    // Held while it is listed, so that every entry is looked at in the folder that was listed.
    auto const held = platform::OwnFolder::hold(folder);
    if (held.is_error())
        return files;
    auto const names = held.value().names();
    if (names.is_error())
        return files;
    for (auto const& name : names.value()) {
        if (!is_recording_name(name))
            continue;
        // The entry itself: a link is no recording, whatever it names, nor is a folder, a pipe
        // or a device.
        auto const facts = held.value().facts_of(name);
        if (!facts || !facts->regular)
            continue;
        files.push_back(RecordingFile {
            .path = path_text(folder / name),
            .name = name,
            .size_bytes = facts->size_bytes,
            .modified_ms = facts->modified_ms,
        });
    }
    std::stable_sort(files.begin(), files.end(),
        [](RecordingFile const& a, RecordingFile const& b) { return a.modified_ms > b.modified_ms; });
    if (files.size() > listed_recordings_max)
        files.resize(listed_recordings_max);
    return files;
}

} // namespace vimlo
