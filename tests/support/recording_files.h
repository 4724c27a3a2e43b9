#pragma once

// What a finished or abandoned recording leaves in the output folder, as the session tests
// look at it.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vimlo::test {

// The first stream of `kind` ("video", "audio") in ffprobe's JSON, or null.
nlohmann::json stream_of(nlohmann::json const& probed, std::string const& kind);

// The session work folders (".vimlo-session-*") directly inside `output`.
std::vector<std::filesystem::path> session_folders(std::filesystem::path const& output);

} // namespace vimlo::test
