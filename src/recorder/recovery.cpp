#include "recorder/recovery.h"

#include "ffmpeg/assemble.h"
#include "ffmpeg/probes.h"
#include "lib/stamped_path.h"
#include "platform/process.h"
#include "recorder/session_folder.h"
#include "recorder/wav_header.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

// The index N of "{prefix}N.mp4".
std::optional<std::uint64_t> segment_index(std::string_view name, std::string_view prefix)
{
    constexpr std::string_view extension = ".mp4";
    if (!name.starts_with(prefix) || !name.ends_with(extension))
        return std::nullopt;
    auto const digits = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos || digits.size() > 9)
        return std::nullopt;
    return std::stoull(std::string(digits));
}

// The folder's "{prefix}N.mp4" files in recording order.
std::vector<fs::path> segments_in(fs::path const& folder, std::string_view prefix)
{
    std::vector<std::pair<std::uint64_t, fs::path>> found;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error)) {
        auto const index = segment_index(entry.path().filename().native(), prefix);
        if (index && entry.is_regular_file(error))
            found.emplace_back(*index, entry.path());
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [index, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

// The sound files that hold samples, system sound first, with their sizes set to what they
// hold: a writer that died never wrote them.
std::vector<fs::path> sound_in(fs::path const& folder)
{
    std::vector<fs::path> wavs;
    for (char const* name : { "system.wav", "mic.wav" }) {
        auto const path = folder / name;
        std::error_code error;
        auto const size = fs::file_size(path, error);
        if (!error && size > wav_header_size && repair_wav_sizes(path))
            wavs.push_back(path);
    }
    return wavs;
}

bool any_playable(std::vector<fs::path> const& segments)
{
    return std::any_of(segments.begin(), segments.end(), [](auto const& segment) { return probe_media_facts(segment).playable(); });
}

// A capture child of a session that has just died may still be finishing its segment; it is
// given a few seconds before the folder is left for a later start.
bool writers_have_finished(fs::path const& folder)
{
    using namespace std::chrono_literals;
    auto const deadline = std::chrono::steady_clock::now() + 5s;
    while (platform::any_process_has_files_open_in(folder)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

void remove_folder(fs::path const& folder)
{
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

} // namespace

std::vector<fs::path> recover_abandoned_sessions(fs::path const& output_dir)
{
    std::vector<fs::path> folders;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(output_dir, error)) {
        auto const name = entry.path().filename().string();
        bool const work = name.starts_with(session_folder_prefix) || name.starts_with(".vimlo-starting-");
        if (work && entry.is_directory(error) && !entry.is_symlink(error))
            folders.push_back(entry.path());
    }
    std::sort(folders.begin(), folders.end());

    std::vector<fs::path> made;
    for (auto const& folder : folders) {
        auto const lock = take_abandoned_folder(folder);
        if (!lock || !writers_have_finished(folder))
            continue; // a live session's
        auto const name = folder.filename().string();
        if (!name.starts_with(session_folder_prefix)) {
            remove_folder(folder); // a start that died before its folder had a name holds nothing
            continue;
        }
        auto const segments = segments_in(folder, "seg-");
        auto const recording = unused_stamped_path(output_dir, "vimlo-", name.substr(session_folder_prefix.size()), ".mp4");
        auto const assembled = segments.empty()
            ? Result<AssembledRecording>(AppError::message("no segments"))
            : assemble_recording(segments, segments_in(folder, "cam-"), sound_in(folder), folder, recording);
        if (assembled.is_ok()) {
            made.push_back(assembled.value().path);
            remove_folder(folder);
        } else if (assembled.error().kind() != AppError::Kind::Io && !any_playable(segments)) {
            remove_folder(folder);
        }
    }
    return made;
}

} // namespace vimlo
