// Vimlo's identity, windows, file-access scope and the page's permission set.
#include "shell/definition.h"

#include "app_version.h"
#include "default_icon.h"

namespace vimlo::shell {

namespace {

WindowDefinition main_window()
{
    WindowDefinition window;
    window.label = "main";
    window.title = "Vimlo";
    window.url = "index.html";
    window.size = { 880, 600 };
    // Smaller than the opening size, so the user can shrink the window by 160 by 80 before
    // reaching the limit.
    window.min_size = LogicalSize { 720, 520 };
    window.centered = true;
    window.resizable = true;
    // Without a system frame, moving, minimising or closing the window from the page depends on
    // the window operations granted in page_permissions, such as start_dragging, minimize and
    // close.
    window.decorations = false;
    window.transparent = true;
    window.shadow = true;
    window.always_on_top = false;
    window.skip_taskbar = false;
    window.visible = true;
    window.focus = true;
    // The page's own background, the base colour of its default theme.
    window.uncomposited_background = Colour { 0x0b, 0x0d, 0x14 };
    return window;
}

// Loads the same index.html as the main window, so the address cannot tell the page which of the
// two it is in; the label differs. Fields not set here, such as the minimum size, keep the
// defaults of WindowDefinition.
WindowDefinition region_frame_window()
{
    WindowDefinition window;
    window.label = "regionframe";
    window.title = "Vimlo Region";
    window.url = "index.html";
    window.size = { 400, 300 };
    window.centered = false;
    window.resizable = false;
    window.decorations = false;
    window.transparent = true;
    window.shadow = false;
    window.always_on_top = true;
    window.skip_taskbar = true;
    // Starts hidden and without focus, so it appears only once something shows it. The page is
    // granted show, set_position and set_size for windows.
    window.visible = false;
    window.focus = false;
    return window;
}

// Joins service and operation with a colon: "window" and "show" become "window:show". The prefix
// keeps equal operation names apart, so "menu:set_icon" and "tray:set_icon" are separate entries.
// Adding an entry twice changes nothing, because the set ignores duplicates.
void add_all(std::set<std::string, std::less<>>& set, std::string const& service, std::initializer_list<char const*> operations)
{
    for (char const* operation : operations)
        set.insert(service + ":" + operation);
}

// Lists each permission by its full name, with no wildcards, so an operation newly used by the
// page needs its own entry here. The std::less<> comparator lets a string_view or a literal be
// looked up without building a std::string first.
std::set<std::string, std::less<>> page_permissions()
{
    std::set<std::string, std::less<>> set;
    add_all(set, "app", { "name", "version", "identifier", "bundle_type", "shell_version", "supports_multiple_windows", "register_listener", "remove_listener" });
    add_all(set, "event", { "listen", "unlisten", "emit", "emit_to" });
    add_all(set, "window", {
                               // read-only queries
                               "get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
                               "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated", "is_resizable",
                               "is_maximizable", "is_minimizable", "is_closable", "is_enabled", "is_visible", "is_always_on_top",
                               "title", "theme", "current_monitor", "primary_monitor", "available_monitors", "monitor_from_point",
                               "cursor_position", "activity_name", "scene_identifier",
                               // changes
                               "close", "hide", "show", "minimize", "toggle_maximize", "internal_toggle_maximize", "start_dragging",
                               "set_position", "set_size", "set_always_on_top", "set_ignore_cursor_events",
                           });
    add_all(set, "webview", { "get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools" });
    add_all(set, "dialog", { "open", "save", "message" });
    add_all(set, "path", { "resolve_directory", "resolve", "normalize", "join", "dirname", "basename", "extname", "is_absolute" });
    add_all(set, "image", { "new", "from_bytes", "from_path", "size", "rgba" });
    add_all(set, "menu", {
                             "new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
                             "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
                             "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
                             "is_checked", "set_checked", "set_icon",
                         });
    add_all(set, "tray", {
                             "new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
                             "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click", "set_icon_with_as_template",
                         });
    // Separate from "window:close" above: granting or removing one leaves the other as it was.
    add_all(set, "resources", { "close" });
    return set;
}

} // namespace

// Builds a fresh definition on each call from the helpers above and keeps no shared state, so the
// caller owns the whole result, icon pixels included.
AppDefinition build_app_definition()
{
    AppDefinition definition;
    // Designated initialisers must follow the order in which the struct declares its fields;
    // swapping two of these lines does not compile.
    definition.identity = {
        .product_name = "Vimlo",
        .version = app_version,
        .identifier = "com.vimlo.app",
        .description = "Vimlo — free desktop screen recorder",
    };
    definition.windows = { main_window(), region_frame_window() };
    // The video and picture patterns cover a folder of the program's own. The $TEMP ones match by
    // file name instead, since other programs use that directory too.
    definition.scope_patterns = {
        "$VIDEO/Vimlo/**",
        "$PICTURE/Vimlo/**",
        "$TEMP/vimlo-region.*",
        "$TEMP/vimlo-region.bmp",
        "$TEMP/vimlo*.png",
    };
    definition.permissions = page_permissions();
    definition.default_icon = default_window_icon();
    return definition;
}

} // namespace vimlo::shell
