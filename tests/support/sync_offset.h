#pragma once

#include <filesystem>
#include <optional>

namespace vimlo::test {

// Where a recording of FlashAndBeep puts the two: the presentation time of the first frame
// that is mostly white, and the time of the first loud sample of the beep, both in seconds
// of the file's own time line.
struct FlashAndBeepTimes {
    double flash_s { 0 };
    double beep_s { 0 };
    // Positive when the sound comes after the picture.
    double offset_ms() const { return (beep_s - flash_s) * 1000; }
};

// None when the file has no such frame or no such sound.
std::optional<FlashAndBeepTimes> find_flash_and_beep(std::filesystem::path const& recording);

} // namespace vimlo::test
