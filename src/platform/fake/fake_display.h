#pragma once

#include "platform/display.h"

#include <map>

namespace vimlo::platform {

// A display that answers what the test put in it, for faults the real server cannot be made
// to show (a monitor whose information cannot be read, no monitor at all).
class FakeDisplay final : public Display {
public:
    std::vector<std::optional<MonitorRecord>> monitor_list;
    std::vector<WindowRecord> window_list;
    std::map<std::uint32_t, std::string> process_paths;
    std::map<std::int64_t, Rect> window_rects;
    std::optional<Rect> screen;
    std::vector<std::int64_t> activated; // every handle restore_and_activate was asked for

    std::vector<std::optional<MonitorRecord>> monitors() override { return monitor_list; }
    std::vector<WindowRecord> top_level_windows() override { return window_list; }
    std::optional<std::string> process_image_path(std::uint32_t process_id) override;
    std::optional<Rect> window_rect(std::int64_t handle) override;
    std::optional<Rect> virtual_screen() override { return screen; }
    void restore_and_activate(std::int64_t handle) override { activated.push_back(handle); }
};

} // namespace vimlo::platform
