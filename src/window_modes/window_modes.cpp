/*
 * Switches the main window between its normal size and the small recording bar, and places the
 * outline window over the monitor that holds a region. Sizes are set in logical pixels and
 * positions in physical ones, so a placement first multiplies by the window's scale factor, taken
 * as 1 when it can't be read. Entering the bar saves the main geometry before anything changes,
 * and both ways back go through restore_main_window. The outline functions do nothing when their
 * window doesn't exist.
 */
#include "window_modes/window_modes.h"

#include "enumerate/monitors.h"
#include "window_modes/main_geometry.h"
#include "window_modes/region_outline.h"
#include "window_modes/trunc.h"

#include <algorithm>
#include <cstdint>

namespace vimlo {

nlohmann::json serialize_region_frame_payload(RegionFramePayload const& payload)
{
    // nlohmann's object keeps its members sorted by key, which is the order the page expects.
    return nlohmann::json {
        { "h", payload.h },
        { "monX", payload.mon_x },
        { "monY", payload.mon_y },
        { "w", payload.w },
        { "x", payload.x },
        { "y", payload.y },
    };
}

void resize_main(WindowOps& window, double width, double height)
{
    // Undoes what enter_recording_mode sets, or a window resized from the bar's look would stay on
    // top with a fixed size.
    window.set_always_on_top(false);
    window.set_resizable(true);
    double const s = window.scale_factor().value_or(1.0);
    // Smaller requests are raised to 720 by 520 logical pixels; at a scale of 1.5 that minimum is
    // 1080 by 780 physical pixels.
    double const w = std::max(width, 720.0);
    double const h = std::max(height, 520.0);
    std::int32_t const pw = trunc_to_i32(w * s);
    std::int32_t const ph = trunc_to_i32(h * s);

    auto const position = window.outer_position();
    auto const size = window.outer_size();
    // Without the old rectangle there is no centre to keep, so the window is centred instead.
    if (!position || !size) {
        window.set_size_logical(w, h);
        window.center();
        return;
    }
    std::int32_t const cx = position->x + static_cast<std::int32_t>(size->width) / 2;
    std::int32_t const cy = position->y + static_cast<std::int32_t>(size->height) / 2;
    window.set_size_logical(w, h);
    ScreenRect const m = monitor_at_point(cx, cy);
    // Keeps the old centre but pulls the window inside the monitor. On a monitor from 0 to 1920
    // with pw 720 and cx 1800, the centred 1440 becomes 1200. A window wider than the monitor
    // starts at its left edge, since both inner maxima stop at m.x.
    std::int32_t const x = std::min(std::max(m.x + m.width - pw, m.x), std::max(cx - pw / 2, m.x));
    std::int32_t const y = std::min(std::max(m.y + m.height - ph, m.y), std::max(cy - ph / 2, m.y));
    window.set_position({ x, y });
}

void enter_recording_mode(WindowOps& window)
{
    // Has to come first: after the calls below, the bar's geometry would be saved in place of the
    // normal one.
    save_main_geometry(window);
    std::int32_t right = 1920;
    std::int32_t bottom = 1080;
    if (auto const primary = find_monitor(std::nullopt)) {
        right = primary->x + primary->width;
        bottom = primary->y + primary->height;
    }
    // Read before the window moves: the factor of the monitor it is on now.
    double const s = window.scale_factor().value_or(1.0);
    window.set_always_on_top(true);
    window.set_resizable(false);
    window.set_shadow(false);
    window.set_size_logical(300, 60);
    // Each product is truncated on its own before the sum. At 1.5 on a 1920 by 1080 monitor at the
    // origin, x is 1920 - (450 + 42) = 1428 and y is 1080 - (90 + 42) = 948.
    window.set_position({ right - (trunc_to_i32(300 * s) + trunc_to_i32(28 * s)), bottom - (trunc_to_i32(60 * s) + trunc_to_i32(28 * s)) });
    window.set_focus();
}

void exit_recording_mode(WindowOps& window)
{
    restore_main_window(window);
}

void finish_region_select(WindowOps& window)
{
    restore_main_window(window);
}

void win_minimize(WindowOps& window)
{
    window.minimize();
}

WindowOps* region_frame_window(AppHandle& app)
{
    return app.window("regionframe");
}

void emit_region_frame_show(AppHandle& app, RegionFramePayload const& payload)
{
    app.emit("regionframe://show", serialize_region_frame_payload(payload));
}

void show_region_frame(AppHandle& app, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    WindowOps* frame = region_frame_window(app);
    if (!frame)
        return;
    // The centre in 64 bits: the page's numbers may lie anywhere in the 32-bit range.
    auto const centre = [](std::int32_t start, std::int32_t length) {
        // A start of 2147483647 with length 100 sums to 2147483697 and is clamped back to
        // 2147483647.
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t { start } + length / 2, INT32_MIN, INT32_MAX));
    };
    ScreenRect const m = monitor_at_point(centre(x, width), centre(y, height));
    frame->set_always_on_top(true);
    frame->set_ignore_cursor_events(true);
    frame->set_position({ m.x, m.y });
    // At least 1, as a negative size would turn into a huge unsigned one.
    frame->set_size_physical(static_cast<std::uint32_t>(std::max(m.width, 1)), static_cast<std::uint32_t>(std::max(m.height, 1)));
    // Before it shows: only the outline's band may cover the screen, never the region itself.
    frame->set_visible_area(region_outline_strips(x, y, width, height, m, frame->scale_factor().value_or(1.0)));
    frame->show();
    emit_region_frame_show(app, { x, y, width, height, m.x, m.y });
}

void hide_region_frame(AppHandle& app)
{
    WindowOps* frame = region_frame_window(app);
    if (!frame)
        return;
    app.emit("regionframe://hide", nullptr);
    frame->hide();
}

} // namespace vimlo
