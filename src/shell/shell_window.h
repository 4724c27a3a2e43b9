#pragma once

// One window of the program: a GTK toplevel holding the web view that shows the page. Its
// WindowOps may be called from any thread; each operation is carried out on the main thread
// before the call returns. After the window is gone every read answers nothing and every
// change does nothing.

#include "app/app_handle.h"
#include "shell/definition.h"
#include "shell/resize_grips.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vimlo::shell {

class ShellWindow final : public WindowOps {
public:
    // Main thread only. The web view is not loaded yet; call load(). A view controlled by
    // automation is the one a WebDriver session drives (only with --automation).
    ShellWindow(WindowDefinition const&, WebKitWebContext*, WebKitUserContentManager*, bool controlled_by_automation = false);
    ~ShellWindow() override;

    ShellWindow(ShellWindow const&) = delete;
    ShellWindow& operator=(ShellWindow const&) = delete;

    void load(std::string const& uri);
    void on_destroyed(std::function<void()> handler) { m_destroyed_handler = std::move(handler); }
    void on_resized(std::function<void()> handler) { m_resized_handler = std::move(handler); }

    // Main thread only.
    bool alive() const { return m_window != nullptr; }
    WebKitWebView* web_view() const { return m_view; }
    GtkWindow* gtk_window() const { return m_window; }
    bool is_maximized() const;
    void toggle_maximize();
    void start_dragging();
    // Whether a compositing manager blends the window with what lies behind it; without one
    // a window with an uncomposited background shows it, opaque, wherever its page is not
    // drawn yet or draws nothing.
    void follow_compositing(bool composited);

    // WindowOps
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
    void set_visible_area(std::optional<std::vector<PhysicalRect>> const&) override;
    void set_focus() override;
    void show() override;
    void hide() override;
    void minimize() override;
    void close() override;

private:
    static void handle_destroy(GtkWidget*, gpointer self);
    static gboolean handle_configure(GtkWidget*, GdkEventConfigure*, gpointer self);
    static gboolean handle_button_press(GtkWidget*, GdkEventButton*, gpointer self);
    static gboolean handle_window_state(GtkWidget*, GdkEventWindowState*, gpointer self);
    static gboolean handle_draw(GtkWidget*, cairo_t*, gpointer self);

    // All below: main thread only.
    int scale() const;
    void resize_logical(int width, int height);
    void apply_size_hints();
    void update_resize_grips();

    std::string const m_label;
    GtkWindow* m_window { nullptr };
    WebKitWebView* m_view { nullptr };
    std::optional<LogicalSize> m_min_size;
    bool m_resizable { true };
    std::optional<Colour> m_uncomposited_background;
    bool m_composited { true };
    std::unique_ptr<ResizeGrips> m_grips; // frameless windows only
    int m_requested_width { 0 }; // logical, the last size asked for
    int m_requested_height { 0 };
    int m_last_width { 0 }; // logical, the last size configured, for the resize event
    int m_last_height { 0 };
    // The press that a drag region turns into a window move.
    guint m_press_button { 0 };
    int m_press_root_x { 0 };
    int m_press_root_y { 0 };
    guint32 m_press_time { 0 };
    std::function<void()> m_destroyed_handler;
    std::function<void()> m_resized_handler;
};

} // namespace vimlo::shell
