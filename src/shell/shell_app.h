#pragma once

// The application: the windows of the definition with their web views, the app's own origin
// (a custom URI scheme serving the embedded page), the asset protocol, the page bridge, the
// shell services and the command thread. It decides nothing a command decides: every call of
// the page that is not a shell operation goes to the invoke handler as it came.

#include "app/app_handle.h"
#include "app/app_hooks.h"
#include "app/dispatcher.h"
#include "lib/result.h"
#include "platform/gio/gobject_ptr.h"
#include "shell/asset_server.h"
#include "shell/command_thread.h"
#include "shell/definition.h"
#include "shell/dialog_service.h"
#include "shell/file_scope.h"
#include "shell/services.h"
#include "shell/shell_window.h"
#include "shell/x11_global_shortcuts.h"

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <vector>

namespace vimlo::shell {

using SetupHook = std::function<Result<void>(AppHandle&)>;
using InvokeHandler = std::function<bool(Invocation const&, Responder const&)>;
using RunEventHandler = std::function<void(AppHandle&, RunEvent)>;

class ShellBuilder {
public:
    ShellBuilder& add_service(std::unique_ptr<ShellService>);
    ShellBuilder& manage(Recorder&);
    ShellBuilder& setup(SetupHook);
    ShellBuilder& invoke_handler(InvokeHandler);
    // Lets a WebDriver session (WebKitWebDriver starts the program with --automation) drive
    // the main window's web view. Off unless asked for.
    ShellBuilder& allow_automation(bool);

    // Main thread, after gtk_init. Initialises every service in the order added.
    Result<std::unique_ptr<ShellApp>> build(AppDefinition);

private:
    std::vector<std::unique_ptr<ShellService>> m_services;
    Recorder* m_recorder { nullptr };
    SetupHook m_setup;
    InvokeHandler m_invoke;
    bool m_automation { false };
};

class ShellApp final : public AppHandle {
public:
    ~ShellApp() override;

    // Creates the windows, runs the setup hook, then the event loop until the application
    // exits. Run events reach the handler on the command thread, behind any running command.
    // Returns the process's exit status; a failure while getting ready is written to stderr.
    int run(RunEventHandler);

    // AppHandle
    WindowOps* window(std::string_view label) override;
    void emit(std::string_view event, nlohmann::json const& payload) override;
    Result<void> allow_directory(std::filesystem::path const& folder, bool recursive) override;
    GlobalShortcuts& shortcuts() override;
    Recorder& recorder() override { return *m_recorder; }

    ShellService* service(std::string_view name) const;
    FileScope& scope() { return *m_scope; }

private:
    friend class ShellBuilder;
    ShellApp() = default;

    struct WindowSlot {
        std::unique_ptr<ShellWindow> window;
        WebKitUserContentManager* content { nullptr };
        bool in_taskbar { true };
    };

    Result<void> create_web_context();
    Result<void> create_windows();
    // The page bridge and the compositing flag, injected into every page of the window.
    void add_user_scripts(WebKitUserContentManager*, std::string const& label, bool composited);
    void handle_message(ShellWindow&, JSCValue*, WebKitScriptMessageReply*);
    void handle_invoke(ShellWindow&, nlohmann::json& message, WebKitScriptMessageReply*, JSCContext*); // takes the arguments out of the message
    void handle_window_op(ShellWindow&, std::string const& op, WebKitScriptMessageReply*, JSCContext*);
    void handle_dialog(ShellWindow&, nlohmann::json const& message, WebKitScriptMessageReply*, JSCContext*);
    bool page_is_own_origin(ShellWindow const&) const;
    void window_destroyed();
    void request_exit();
    // Runs the run-event handler on the command thread and keeps the main loop turning
    // until it has finished (the handler may need window operations meanwhile).
    void deliver_run_event(RunEvent);

    static void on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer);
    static void on_app_scheme(WebKitURISchemeRequest*, gpointer);
    static void on_composited_changed(GdkScreen*, gpointer);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession*, gpointer);
    static WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer);

    AppDefinition m_definition;
    std::vector<std::unique_ptr<ShellService>> m_services;
    X11GlobalShortcuts* m_shortcuts { nullptr };
    DialogService* m_dialogs { nullptr };
    Recorder* m_recorder { nullptr };
    SetupHook m_setup;
    InvokeHandler m_invoke;
    RunEventHandler m_run_event;
    bool m_automation { false };

    std::shared_ptr<FileScope> m_scope;
    std::unique_ptr<AssetServer> m_assets;
    gio::ObjectPtr<WebKitWebContext> m_context;
    std::vector<WindowSlot> m_windows; // main thread only
    bool m_exiting { false };          // main thread only
    std::unique_ptr<CommandThread> m_commands;
};

// The origin the page is served from.
inline constexpr char const* app_origin = "vimlo://app";

} // namespace vimlo::shell
