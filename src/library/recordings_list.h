#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

// One entry of the library listing.
struct RecordingFile {
    std::string path;
    std::string name;
    std::uint64_t size_bytes { 0 };
    std::uint64_t modified_ms { 0 }; // milliseconds since 1970-01-01 UTC; 0 before it
};

nlohmann::ordered_json to_json(RecordingFile const&);

// The library shows at most this many recordings.
constexpr std::size_t listed_recordings_max = 50;

// Whether a file name is one of the program's recordings, and not an exported copy
// ("-export."), a webcam side file or a render intermediate.
[[nodiscard]] bool is_recording_name(std::string_view file_name);

// The recordings in `folder`, newest first (equal times in listing order), at most
// listed_recordings_max; empty when the folder cannot be listed. Only a regular file with a
// recording's name is one: a link under such a name, whatever it names, a folder, a pipe or a
// device is passed over.
[[nodiscard]] std::vector<RecordingFile> list_recordings_in(std::filesystem::path const& folder);

} // namespace vimlo
