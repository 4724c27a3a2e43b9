#pragma once

// What the commands may ask of the desktop shell. The GTK shell implements these for real
// windows; tests/tools/vimlo-invoke implements them over a headless model of the two windows.
// Every operation runs on the thread that owns the windows before it returns; reads answer
// nullopt when the window cannot be asked (for example after the event loop has ended).

#include "hotkeys/hotkey.h"
#include "lib/result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo {

class Recorder;

struct PhysicalPosition {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    bool operator==(PhysicalPosition const&) const = default;
};

struct PhysicalSize {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(PhysicalSize const&) const = default;
};

// A rectangle in a window's own coordinates (physical pixels from its inner top-left corner).
struct PhysicalRect {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    bool operator==(PhysicalRect const&) const = default;
};

// One of the program's two windows, `main` or `regionframe`. Failures of the setters are
// ignored by every caller, so they report nothing.
class WindowOps {
public:
    virtual ~WindowOps() = default;

    virtual std::string label() const = 0;

    virtual std::optional<double> scale_factor() = 0; // physical pixels per logical pixel
    virtual std::optional<PhysicalPosition> outer_position() = 0;
    virtual std::optional<PhysicalSize> outer_size() = 0;
    virtual std::optional<PhysicalSize> inner_size() = 0;

    // Both set the inner (client-area) size; the logical form is scaled by the window's own factor.
    virtual void set_size_logical(double width, double height) = 0;
    virtual void set_size_physical(std::uint32_t width, std::uint32_t height) = 0;
    // Moves the outer top-left corner.
    virtual void set_position(PhysicalPosition) = 0;
    virtual void center() = 0;
    virtual void set_always_on_top(bool) = 0;
    virtual void set_resizable(bool) = 0;
    virtual void set_shadow(bool) = 0;
    virtual void set_ignore_cursor_events(bool) = 0;
    // Shows only these parts of the window; the rest lets what is behind it through, on every
    // desktop, with or without a compositing manager. Nothing: the whole window is shown.
    virtual void set_visible_area(std::optional<std::vector<PhysicalRect>> const&) = 0;
    virtual void set_focus() = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void minimize() = 0;
    // Asks the window to close, as its own close button does.
    virtual void close() = 0;
};

// The shell's global-shortcut service. The program ignores the errors of both calls
// everywhere.
class GlobalShortcuts {
public:
    virtual ~GlobalShortcuts() = default;
    virtual Result<void> register_hotkey(Hotkey const&) = 0;
    virtual Result<void> unregister_hotkey(Hotkey const&) = 0;
};

class AppHandle {
public:
    virtual ~AppHandle() = default;

    // The window with this label, or nullptr when there is none.
    virtual WindowOps* window(std::string_view label) = 0;
    // Sends a named event to every page.
    virtual void emit(std::string_view event, nlohmann::json const& payload) = 0;
    // Lets the page load files below this folder through the asset protocol; an error when
    // the folder is not an existing folder.
    virtual Result<void> allow_directory(std::filesystem::path const& folder, bool recursive) = 0;
    virtual GlobalShortcuts& shortcuts() = 0;
    // The one managed recording state, registered idle at start and alive until the process ends.
    virtual Recorder& recorder() = 0;
};

} // namespace vimlo
