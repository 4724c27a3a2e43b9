#pragma once

#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>

namespace vimlo {

// Where one stretch of a recording (from a start or resume to the next pause or the stop)
// begins in a sound file, and when the sound at that point was captured, on the wall clock
// that the screen grabber stamps its frames with.
struct SoundStretchStart {
    std::uint64_t frame { 0 }; // the first sample frame of the stretch in the file
    std::optional<std::chrono::system_clock::time_point> captured_at; // none when the source never said
    bool operator==(SoundStretchStart const&) const = default;
};

// The stretches of one sound file by their place among the take's stretches, the first 0. A
// place that none holds is a stretch whose start was lost (the lines of a journal that a full
// disk did not take): its samples lie somewhere between the starts of the stretches around it.
using SoundStretches = std::map<std::size_t, SoundStretchStart>;

// A finished sound file of a recording and its stretches.
struct CapturedSound {
    std::filesystem::path wav;
    SoundStretches stretches;
};

} // namespace vimlo
