/*
 * Lists the windows a user could pick, finds a window's rectangle by handle, and turns the list
 * into JSON. Listing filters the platform's top-level windows, looks up a program name for each
 * one kept, then cuts the list to its limit. The platform's order is kept throughout, and nothing
 * is cached between calls.
 */
#include "enumerate/windows.h"

#include "platform/platform.h"

#include <algorithm>
#include <array>

namespace vimlo {

namespace {

// Every code point with the Unicode White_Space property, encoded as UTF-8.
constexpr std::array<std::string_view, 25> white_space {
    "\t", "\n", "\v", "\f", "\r", " ",
    "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85",
    "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A",
    "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Whether a text holds nothing but white space (Unicode White_Space).
bool is_blank_title(std::string_view text)
{
    // Strips one white-space character per turn, whole encoded sequences at a time: a space takes
    // one byte, U+00A0 two, U+3000 three. The first text that matches no entry ends the loop, and
    // an empty text counts as blank.
    while (!text.empty()) {
        auto match = std::find_if(white_space.begin(), white_space.end(),
            [&](std::string_view space) { return text.starts_with(space); });
        if (match == white_space.end())
            return false;
        text.remove_prefix(match->size());
    }
    return true;
}

std::string process_name(platform::Display& display, std::optional<std::uint32_t> process_id)
{
    if (!process_id)
        return "unknown";
    auto path = display.process_image_path(*process_id);
    if (!path || path->empty())
        return "unknown";
    // Both separators count: "/usr/bin/foo" has its last one at 8, so the name starts at 9 and is
    // "foo". A path without any is returned whole.
    auto slash = path->find_last_of("\\/");
    return slash == std::string::npos ? *path : path->substr(slash + 1);
}

}

std::vector<WindowInfo> list_windows(platform::Display& display)
{
    std::vector<WindowInfo> result;
    for (auto const& window : display.top_level_windows()) {
        if (!window.visible || window.title.empty() || is_blank_title(window.title))
            continue;
        result.push_back(WindowInfo {
            .id = std::to_string(window.handle),
            .title = window.title,
            .process_name = process_name(display, window.process_id),
        });
    }
    // Cut after the filter, so hidden and untitled windows take up none of the places.
    if (result.size() > max_listed_windows)
        result.resize(max_listed_windows);
    return result;
}

std::vector<WindowInfo> list_windows()
{
    return list_windows(platform::system_platform().display);
}

std::optional<ScreenRect> window_rect(platform::Display& display, WindowHandle handle)
{
    auto rect = display.window_rect(handle);
    if (!rect)
        return std::nullopt;
    return ScreenRect { rect->x, rect->y, rect->width, rect->height };
}

std::optional<ScreenRect> window_rect(WindowHandle handle)
{
    return window_rect(platform::system_platform().display, handle);
}

nlohmann::ordered_json serialize_window_info(WindowInfo const& window)
{
    return nlohmann::ordered_json {
        { "id", window.id },
        { "title", window.title },
        { "processName", window.process_name },
    };
}

nlohmann::ordered_json serialize_window_infos(std::vector<WindowInfo> const& windows)
{
    // An explicit array, so that no windows gives [] rather than null.
    auto array = nlohmann::ordered_json::array();
    for (auto const& window : windows)
        array.push_back(serialize_window_info(window));
    return array;
}

} // namespace vimlo
