#pragma once

// A take's work folder as its session leaves it, made once per test program and copied for each
// try: two stretches of screen (1 s and 0.5 s, 160x120), the webcam beside each (96x96), system
// sound over both (1.5 s, written as the sound capture writes it) and the cursor journal of
// `take_fixture_points` points.

#include "recorder/cursor_sample.h"

#include <filesystem>

namespace vimlo::test {

inline constexpr int take_fixture_points = 40;

struct TakeParts {
    bool webcam { true };
    bool sound { true };
    bool journal { true };
};

// Copies the take into `work`, which is made; what `parts` leaves out is not copied.
void copy_take_fixture(std::filesystem::path const& work, TakeParts parts = {});

// Whether a placing's strace log (support/power_cut.h) shows the take of `work` on the disk
// before the log ends: its made recording flushed, or all its sources and their folder.
bool take_reached_the_disk(std::filesystem::path const& log, std::filesystem::path const& work);

// The samples of the take's journal, as its sampler holds them at the stop.
InputSamples take_fixture_samples();

} // namespace vimlo::test
