/*
 * Builds the ffmpeg argument list for a one-frame screen grab and runs it to its end. The screen
 * input of the platform decides between the x11grab and the gdigrab list, and both lists end with
 * the output arguments from literal_image_output. ffmpeg applies an option to the next file named
 * after it, so the order inside each list matters.
 */
#include "ffmpeg/screenshot.h"

#include "ffmpeg/image_file_args.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/run.h"
#include "platform/screen_input.h"

#include <fmt/format.h>

namespace vimlo {

std::vector<std::string> x11grab_screenshot_args(std::string const& display_name, std::optional<ScreenRect> const& rect,
    std::filesystem::path const& output)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate", "1" };
    if (rect) {
        // x11grab takes the offset as part of the input name: display ":0" with x 100 and y 200
        // becomes ":0+100,200".
        args.insert(args.end(), { "-video_size", fmt::format("{}x{}", rect->width, rect->height), "-i",
            fmt::format("{}+{},{}", display_name, rect->x, rect->y) });
    } else {
        args.insert(args.end(), { "-i", display_name });
    }
    args.insert(args.end(), { "-frames:v", "1" });
    auto const written = literal_image_output(output);
    args.insert(args.end(), written.begin(), written.end());
    return args;
}

std::vector<std::string> gdigrab_screenshot_args(std::optional<ScreenRect> const& rect, std::filesystem::path const& output)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error", "-f", "gdigrab", "-framerate", "1" };
    if (rect) {
        // gdigrab takes the offset as options of its own, and like the size they must stand before
        // "-i" to count for the input.
        args.insert(args.end(), { "-offset_x", std::to_string(rect->x), "-offset_y", std::to_string(rect->y), "-video_size",
            fmt::format("{}x{}", rect->width, rect->height) });
    }
    args.insert(args.end(), { "-i", "desktop", "-frames:v", "1" });
    auto const written = literal_image_output(output);
    args.insert(args.end(), written.begin(), written.end());
    return args;
}

std::vector<std::string> screenshot_args(platform::ScreenInput const& input, std::optional<ScreenRect> const& rect,
    std::filesystem::path const& output)
{
    switch (input.grabber) {
    case platform::ScreenGrabber::X11Grab:
        return x11grab_screenshot_args(input.screen_name, rect, output);
    case platform::ScreenGrabber::DesktopDuplication:
        return gdigrab_screenshot_args(rect, output);
    }
    // Reached only for a value outside the two enumerators; the list is then empty.
    return {};
}

Result<void> ffmpeg_screenshot(std::optional<ScreenRect> const& rect, std::filesystem::path const& output)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args(screenshot_args(platform::screen_input(), rect, output));
    return run_ffmpeg(std::move(command));
}

} // namespace vimlo
