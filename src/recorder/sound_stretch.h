#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vimlo {

// Where one stretch of a recording (from a start or resume to the next pause or the stop)
// begins in a sound file, and when the sound at that point was captured, on the wall clock
// that the screen grabber stamps its frames with.
struct SoundStretchStart {
    std::uint64_t frame { 0 }; // the first sample frame of the stretch in the file
    std::optional<std::chrono::system_clock::time_point> captured_at; // none when the source never said
    bool operator==(SoundStretchStart const&) const = default;
};

// A finished sound file of a recording and its stretches, in order.
struct CapturedSound {
    std::filesystem::path wav;
    std::vector<SoundStretchStart> stretches;
};

} // namespace vimlo
