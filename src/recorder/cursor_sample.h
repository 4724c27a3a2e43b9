#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vimlo {

// A cursor position or a left-button press. t: seconds of active recording time; x, y:
// physical pixels from the capture origin (negative or beyond the captured size outside it).
struct CursorSample {
    double t { 0 };
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool operator==(CursorSample const&) const = default;
};

// A key press with its caption, such as "Ctrl+Shift+Esc".
struct KeyPress {
    double t { 0 };
    std::string label;
    bool operator==(KeyPress const&) const = default;
};

// What the input sampler of one take gathered, in the order taken.
struct InputSamples {
    std::vector<CursorSample> points;
    std::vector<CursorSample> clicks;
    std::vector<KeyPress> keys;
    bool operator==(InputSamples const&) const = default;
};

} // namespace vimlo
