#pragma once

#include <cstdint>

namespace vimlo {

// A rectangle of the screen in physical pixels of the virtual screen.
struct ScreenRect {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool operator==(ScreenRect const&) const = default;
};

} // namespace vimlo
