/*
 * Looks up process paths and window rectangles in the maps the test filled; an id or handle
 * without an entry gives nullopt, not an error.
 */
#include "platform/fake/fake_display.h"

namespace vimlo::platform {

std::optional<std::string> FakeDisplay::process_image_path(std::uint32_t process_id)
{
    auto found = process_paths.find(process_id);
    if (found == process_paths.end())
        return std::nullopt;
    return found->second;
}

std::optional<Rect> FakeDisplay::window_rect(std::int64_t handle)
{
    auto found = window_rects.find(handle);
    if (found == window_rects.end())
        return std::nullopt;
    return found->second;
}

} // namespace vimlo::platform
