/*
 * Checks a frame rate against the inclusive limits: 240 passes, while 0 and 241 get an error
 * naming the range.
 */
#include "lib/frame_rate.h"

#include <fmt/format.h>

namespace vimlo {

std::optional<AppError> refuse_frame_rate(std::uint32_t fps)
{
    if (fps >= lowest_frame_rate && fps <= highest_frame_rate)
        return std::nullopt;
    return AppError::message(fmt::format("프레임 속도는 {}에서 {} 사이여야 합니다: {}", lowest_frame_rate, highest_frame_rate, fps));
}

} // namespace vimlo
