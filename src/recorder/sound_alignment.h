#pragma once

// Lines each stretch's sound up with its own picture before the mix. A sound file runs from
// its capture's start; a screen segment from its first frame, grabbed some time later (the
// grabber's start-up) and ending some time before the sound's stretch does (the grabber's
// quit). Each stretch of sound is cut or padded with silence at its start by the difference
// between the two clocks, and cut or padded at its end to the segment's length, so that the
// joined sound and the joined picture run side by side.

#include "lib/result.h"
#include "recorder/sound_stretch.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace vimlo {

// A screen segment of the session in recording order and when its first frame was grabbed.
struct ScreenSegmentStart {
    std::filesystem::path segment;
    std::optional<std::chrono::system_clock::time_point> first_frame_at;
};

// One screen segment as the joined picture holds it.
struct PictureStretch {
    std::size_t index { 0 }; // its place among the session's segments, usable or not
    std::optional<std::chrono::system_clock::time_point> first_frame_at;
    double duration_s { 0 };
};

// The sound of one picture stretch: `frames` frames read from frame `from` of the sound file
// on; what lies before `valid_begin` or from `valid_end` on (another stretch, or nothing) is
// written as silence.
struct SoundCut {
    std::int64_t from { 0 };
    std::uint64_t frames { 0 };
    std::uint64_t valid_begin { 0 };
    std::uint64_t valid_end { 0 };
    bool operator==(SoundCut const&) const = default;
};

// The cuts, one per picture stretch. The sound stretch of a picture stretch is the one whose
// time overlaps it most; without times on both sides, the stretch of the same place, unshifted.
// A picture whose own stretch lost its start gets the sound that ends where the next known
// stretch begins, laid against its own end.
std::vector<SoundCut> plan_sound_cuts(SoundStretches const& stretches, std::uint64_t total_frames,
    std::uint32_t sample_rate_hz, std::vector<PictureStretch> const& pictures);

// Writes the sound of `sound` laid out by the cuts into `output`, a WAV of the same format. Under
// a deadline of this thread (ChildRunDeadline, ChildRunCutoff) that passes, it stops between
// chunks with the timed-out error; what it wrote is then left for the caller to remove.
[[nodiscard]] Result<void> write_cut_sound(std::filesystem::path const& sound, std::vector<SoundCut> const&,
    std::filesystem::path const& output);

// The sound files to mix, system sound first as given: each one lined up with the usable
// screen segments into "<name>.aligned.wav" beside it, or, when that cannot be done (a
// segment whose length cannot be read, a file that cannot be read or written, a sound whose
// stretches are not known, a deadline of this thread that passed), as it is.
std::vector<std::filesystem::path> sounds_in_step_with_picture(std::vector<CapturedSound> const&,
    std::vector<ScreenSegmentStart> const& segments);

} // namespace vimlo
