// The dispatcher's entry points of the window modes and of region selection. Window
// operations that fail are ignored, so only begin_region_select can answer an error.
#include "window_modes/window_mode_commands.h"

#include "window_modes/region_still.h"
#include "window_modes/window_modes.h"

namespace vimlo::commands {

Result<void> enter_recording_mode(WindowOps& window)
{
    vimlo::enter_recording_mode(window);
    return {};
}

Result<void> exit_recording_mode(WindowOps& window)
{
    vimlo::exit_recording_mode(window);
    return {};
}

Result<void> resize_main(WindowOps& window, double width, double height)
{
    vimlo::resize_main(window, width, height);
    return {};
}

Result<void> show_region_frame(AppHandle& app, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    vimlo::show_region_frame(app, x, y, width, height);
    return {};
}

Result<void> hide_region_frame(AppHandle& app)
{
    vimlo::hide_region_frame(app);
    return {};
}

Result<void> win_minimize(WindowOps& window)
{
    vimlo::win_minimize(window);
    return {};
}

Result<void> finish_region_select(WindowOps& window)
{
    vimlo::finish_region_select(window);
    return {};
}

Result<nlohmann::ordered_json> begin_region_select(WindowOps& window)
{
    auto shot = VIMLO_TRY(vimlo::begin_region_select(window));
    return serialize_region_shot(shot);
}

Result<nlohmann::ordered_json> select_region()
{
    return vimlo::select_region();
}

} // namespace vimlo::commands
