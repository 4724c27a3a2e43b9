// Stands in until the window modes and region selection are built; delete this file with
// the real bodies.
#include "window_modes/window_mode_commands.h"

#include "lib/not_available.h"

namespace vimlo::commands {

// The signatures match those in window_mode_commands.cpp, so a program that links both files fails
// on duplicate definitions: a build takes one or the other. The arguments stay unnamed because no
// body reads them.
Result<void> enter_recording_mode(WindowOps&) { return not_available_yet("enter_recording_mode"); }
Result<void> exit_recording_mode(WindowOps&) { return not_available_yet("exit_recording_mode"); }
Result<void> resize_main(WindowOps&, double, double) { return not_available_yet("resize_main"); }
Result<void> show_region_frame(AppHandle&, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
{
    return not_available_yet("show_region_frame");
}
Result<void> hide_region_frame(AppHandle&) { return not_available_yet("hide_region_frame"); }
Result<void> win_minimize(WindowOps&) { return not_available_yet("win_minimize"); }
Result<void> finish_region_select(WindowOps&) { return not_available_yet("finish_region_select"); }
// The helper also serves the commands that answer JSON, so what it returns has to convert to
// Result<nlohmann::ordered_json> as well as to Result<void>.
Result<nlohmann::ordered_json> begin_region_select(WindowOps&) { return not_available_yet("begin_region_select"); }
Result<nlohmann::ordered_json> select_region() { return not_available_yet("select_region"); }

} // namespace vimlo::commands
