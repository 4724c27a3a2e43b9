#pragma once

// The program's two windows without a screen: each keeps the state a real window would have
// (physical pixels, inner size; both are frameless, so the outer size is the inner size) and
// reports what changed since it was last asked.

#include "app/app_handle.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::tools {

struct WindowState {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool visible { false };
    bool on_top { false };
    bool resizable { true };
    bool shadow { true };
    bool ignore_cursor { false };
    bool focused { false };
    bool operator==(WindowState const&) const = default;
};

struct ScreenSize {
    std::uint32_t width { 1920 };
    std::uint32_t height { 1080 };
};

class HeadlessWindow final : public WindowOps {
public:
    HeadlessWindow(std::string label, double scale, ScreenSize screen, WindowState initial);

    std::string label() const override { return m_label; }
    std::optional<double> scale_factor() override;
    std::optional<PhysicalPosition> outer_position() override;
    std::optional<PhysicalSize> outer_size() override;
    std::optional<PhysicalSize> inner_size() override;
    void set_size_logical(double width, double height) override;
    void set_size_physical(std::uint32_t width, std::uint32_t height) override;
    void set_position(PhysicalPosition) override;
    void center() override;
    void set_always_on_top(bool) override;
    void set_resizable(bool) override;
    void set_shadow(bool) override;
    void set_ignore_cursor_events(bool) override;
    void set_visible_area(std::optional<std::vector<PhysicalRect>> const& area) override { m_visible_area = area; }
    void set_focus() override;
    void show() override;
    void hide() override;
    void minimize() override;
    void close() override;

    bool closed() const { return m_closed; }
    WindowState const& state() const { return m_state; }
    void lose_focus() { m_state.focused = false; }

    // The trace line when the state changed since the last call, else nothing.
    std::optional<nlohmann::ordered_json> take_change();

private:
    std::string m_label;
    double m_scale;
    ScreenSize m_screen;
    WindowState m_state;
    WindowState m_reported;
    std::optional<std::vector<PhysicalRect>> m_visible_area; // kept out of the trace lines
    bool m_closed { false };
    bool m_closed_reported { false };
};

// `main` (880 by 600 logical, centred, shown, focused, resizable, with shadow) and
// `regionframe` (400 by 300 logical, hidden, on top, not resizable, without shadow).
std::unique_ptr<HeadlessWindow> make_main_window(double scale, ScreenSize);
std::unique_ptr<HeadlessWindow> make_region_frame_window(double scale, ScreenSize);

// The X root window's size when a display can be opened, else 1920 by 1080.
ScreenSize screen_size();

} // namespace vimlo::tools
