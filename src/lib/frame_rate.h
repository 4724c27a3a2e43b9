#pragma once

// The frame rates a recording or an export may ask for. The page offers 30, 60 and 120;
// a rate far outside what ffmpeg can grab or encode gives an unplayable file, so it is
// refused before anything starts.

#include "lib/app_error.h"

#include <cstdint>
#include <optional>

namespace vimlo {

inline constexpr std::uint32_t lowest_frame_rate = 1;
inline constexpr std::uint32_t highest_frame_rate = 240;

// None for 1 to 240 frames a second; else the Message "프레임 속도는 1에서 240 사이여야 합니다: {fps}".
[[nodiscard]] std::optional<AppError> refuse_frame_rate(std::uint32_t fps);

} // namespace vimlo
