#pragma once

#include "platform/display.h"

namespace vimlo::platform {

// Monitors from XRandR, windows from the window manager's EWMH client list (or the root's
// children when no window manager runs), processes from /proc. Opens a new connection for
// every call, so it can be used from any thread.
class X11Display final : public Display {
public:
    std::vector<std::optional<MonitorRecord>> monitors() override;
    std::vector<WindowRecord> top_level_windows() override;
    std::optional<std::string> process_image_path(std::uint32_t process_id) override;
    std::optional<Rect> window_rect(std::int64_t handle) override;
    std::optional<Rect> virtual_screen() override;
    void restore_and_activate(std::int64_t handle) override;
};

} // namespace vimlo::platform
