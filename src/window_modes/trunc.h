#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace vimlo {

// A 64-bit float to a signed 32-bit integer: truncated toward zero, saturating at the limits,
// NaN giving 0.
constexpr std::int32_t trunc_to_i32(double value)
{
    if (value != value)
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

} // namespace vimlo
