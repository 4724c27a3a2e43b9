#pragma once

// How ffmpeg and ffprobe are told to read a file of media. A file in the output folder may have
// been put there by anyone and be named like a recording whatever it holds; left to guess,
// ffmpeg reads a text playlist as one and opens every file it names (one in another folder,
// or a pipe, whose open holds the run for good), and a concat script the same way. So each
// media input is named with its one format and read through the file protocol alone: the MP4
// demuxer reads that file and nothing else (its external data references stay off, as they
// are unless "-enable_drefs 1" is given), and a file that is not an MP4 is one it cannot read.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

enum class MediaFormat {
    Mp4, // recordings, their webcam side files, segments, and the joined and rendered files
    Wav, // the sound files of a take
    Gif, // a GIF export, read back for its frame size
    WebM, // a WebM export, read back for its frame size
};

// The name of the format's demuxer as ffmpeg takes it after "-f".
[[nodiscard]] std::string_view demuxer_name(MediaFormat);

// "-protocol_whitelist", "file": the input options that let ffmpeg open local files only.
[[nodiscard]] std::vector<std::string> local_files_only();

// The options of one input read as that format, up to and including it: local_files_only(),
// "-f", the demuxer, "-i", the path.
[[nodiscard]] std::vector<std::string> media_input(std::filesystem::path const&, MediaFormat);

} // namespace vimlo
