#pragma once

// The fixed description of the program that the shell reads once at start: who it is, the
// windows it creates, which local files the page may load, which shell operations the page
// may call, and the icon of windows that have none. app_definition/ fills it in.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vimlo::shell {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::string description;
};

struct LogicalSize {
    double width { 0 };
    double height { 0 };
};

struct Colour {
    std::uint8_t red { 0 };
    std::uint8_t green { 0 };
    std::uint8_t blue { 0 };
};

struct WindowDefinition {
    std::string label;
    std::string title;
    std::string url; // relative to the app's origin
    LogicalSize size;
    std::optional<LogicalSize> min_size;
    bool centered { false };
    bool resizable { true };
    bool maximizable { true };
    bool minimizable { true };
    bool closable { true };
    bool decorations { true };
    bool transparent { false };
    bool shadow { true };
    bool always_on_top { false };
    bool skip_taskbar { false };
    bool visible { true };
    bool focus { true }; // takes the focus when shown
    bool focusable { true };
    // For a transparent window: what it shows where nothing composites (its transparent pixels
    // would be painted black there), from the moment it appears until its page draws over it.
    // None: it stays transparent (a window shaped to what its page draws).
    std::optional<Colour> uncomposited_background;
};

struct Icon {
    std::uint32_t width { 0 };
    std::uint32_t height { 0 };
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top-down
};

struct AppDefinition {
    Identity identity;
    std::vector<WindowDefinition> windows;
    // Absolute glob patterns that may begin with $VIDEO, $PICTURE or $TEMP.
    std::vector<std::string> scope_patterns;
    // "service:operation" names of the shell operations the page may call.
    std::set<std::string, std::less<>> permissions;
    Icon default_icon;
};

// Built by app_definition/; may take time and stack, which is why start-up runs it on a thread.
AppDefinition build_app_definition();

} // namespace vimlo::shell
