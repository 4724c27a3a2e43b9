#pragma once

// Whether a file holds anything a recording is made of, as ffmpeg itself finds when it reads
// the file through: a frame of video, or a moment of sound. Only such a reading shows that
// a file of a take holds nothing; a missing or broken ffmpeg shows nothing at all.

#include "lib/result.h"
#include "platform/process.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vimlo {

enum class StreamKind {
    Video,
    Audio,
};

// The most a file of that kind holds before its first frame or sample: a segment's header
// (some 800 bytes; a segment of 1024 bytes or less is no output), a sound file's 44 bytes.
[[nodiscard]] std::uint64_t bytes_before_any_content(StreamKind);

// True when ffmpeg reads a frame of video (or a moment of sound) out of the file, read as a
// segment (MP4) or a sound file (WAV) and nothing else; false when
// it reads the file through and finds none, or finds no media of that kind in it at all. An
// error when ffmpeg could not tell: not found, not started, failing for a reason of its own,
// unable to read a file larger than what one holds before its first frame (damaged, not empty),
// or ended by a deadline of this thread (run_for_output).
[[nodiscard]] Result<bool> ffmpeg_finds_content(std::filesystem::path const&, StreamKind);

// The answer of one reading of a file of `file_bytes` from how it ended, its progress report
// and its diagnostics, in which `input` (the path as handed to ffmpeg) counts for nothing;
// none when the reading tells nothing.
[[nodiscard]] std::optional<bool> content_verdict(platform::ExitStatus, std::string_view progress,
    std::string_view diagnostics, std::string_view input, StreamKind, std::uint64_t file_bytes);

} // namespace vimlo
