/*
 * Builds the application from its definition and services, opens the windows and runs the GTK loop
 * until exit. Page messages arrive on the main thread, where window and dialog operations are
 * handled; commands go to the command thread, and their answers come back through run_on_main. The
 * windows are created before the setup hook and the Ready event. On exit the hook runs while the
 * loop can still serve it, then the main thread is closed, and the Exit event comes last.
 */
#include "shell/shell_app.h"

#include "lib/answer_text.h"
#include "platform/user_folders.h"
#include "shell/bridge_script.h"
#include "shell/compositing.h"
#include "shell/main_thread.h"
#include "shell/page_files.h"

#include <fmt/format.h>
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vimlo::shell {

namespace fs = std::filesystem;

namespace {

// The home folder the program's own folders are made in (settings/folders.h), so that the
// scope names the same Videos and Pictures; GLib's answer when the environment gives none.
std::string home_folder()
{
    // An empty path from the environment counts as none.
    auto const home = platform::environment_home();
    return home && !home->empty() ? home->string() : std::string(g_get_home_dir());
}

std::string resolve_scope_pattern(std::string pattern)
{
    struct Variable {
        char const* name;
        std::string value;
    };
    Variable const variables[] = {
        { "$VIDEO", home_folder() + "/Videos" },
        { "$PICTURE", home_folder() + "/Pictures" },
        { "$TEMP", platform::temp_dir().string() },
    };
    for (auto const& variable : variables) {
        if (pattern.starts_with(variable.name))
            return variable.value + pattern.substr(std::string_view(variable.name).size());
    }
    return pattern;
}

// Event names are checked before they reach any page, as the page only knows these forms.
bool is_valid_event_name(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        bool const ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' || c == ':' || c == '_';
        if (!ok)
            return false;
    }
    return true;
}

std::string to_json_text(nlohmann::json const& value)
{
    // Written compactly on one line; invalid UTF-8 becomes the replacement character, where the
    // default handler would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Settles one page promise on the main thread with the text {"ok": value} or {"err": value},
// which the bridge parses in the page; only a string keeps the writer's bytes, an object
// would be copied to the web process member by member in no fixed order.
void settle(WebKitScriptMessageReply* reply, JSCContext* context, bool success, nlohmann::ordered_json value)
{
    // Both references taken in handle_message end in this function, the context's through this
    // pointer and the reply's through the unref below, so it must run once per message.
    gio::ObjectPtr<JSCContext> const owned(context); // the reference the message's handler took
    gio::ObjectPtr<JSCValue> const answer(jsc_value_new_string(context, answer_text(success, std::move(value)).c_str()));
    webkit_script_message_reply_return_value(reply, answer.get());
    webkit_script_message_reply_unref(reply);
}

// The test hook: with VIMLO_TEST_PAGE naming a folder, the app's origin serves that folder
// instead of the embedded page, and the page may print lines to standard output through
// window.webkit.messageHandlers.vimloTest. Off unless set.
std::optional<fs::path> test_page_folder()
{
    char const* folder = std::getenv("VIMLO_TEST_PAGE");
    if (!folder || !*folder)
        return std::nullopt;
    return fs::path(folder);
}

std::optional<PageFile> find_test_page_file(fs::path const& folder, std::string const& key)
{
    std::error_code error;
    fs::path const root = fs::canonical(folder, error);
    if (error)
        return std::nullopt;
    // The key begins with a slash, and joining an absolute path would replace the root, so the
    // slash is stripped first.
    fs::path const file = fs::canonical(root / fs::path(key).relative_path(), error);
    // The slash after the root keeps a sibling folder such as /site-old from passing for /site.
    if (error || !fs::is_regular_file(file) || !file.string().starts_with(root.string() + "/"))
        return std::nullopt;
    std::ifstream input(file, std::ios::binary);
    std::stringstream bytes;
    bytes << input.rdbuf();
    auto const extension = file.extension().string();
    std::string type = extension == ".html" ? "text/html" : extension == ".js" ? "text/javascript" : extension == ".css" ? "text/css" : "application/octet-stream";
    return PageFile { bytes.str(), type };
}

struct OpPermission {
    char const* op;
    char const* permission;
};

// The operations a page may name, with the permission each one needs; handle_window_op refuses a
// name that is not here. A new entry needs a branch there as well, because an operation without
// one does nothing and is answered with success.
constexpr OpPermission window_op_permissions[] = {
    { "isMaximized", "window:is_maximized" },
    { "toggleMaximize", "window:toggle_maximize" },
    { "internalToggleMaximize", "window:internal_toggle_maximize" },
    { "minimize", "window:minimize" },
    { "close", "window:close" },
    { "startDragging", "window:start_dragging" },
};

// Turns the first colon into a dot: "window:close" gives "window.close not allowed".
std::string not_allowed_text(std::string_view permission)
{
    std::string dotted(permission);
    if (auto colon = dotted.find(':'); colon != std::string::npos)
        dotted[colon] = '.';
    return fmt::format("{} not allowed", dotted);
}

} // namespace

// The order of adding is the order in which the services are later initialised and searched.
ShellBuilder& ShellBuilder::add_service(std::unique_ptr<ShellService> service)
{
    m_services.push_back(std::move(service));
    return *this;
}

ShellBuilder& ShellBuilder::manage(Recorder& recorder)
{
    // Keeps the address without owning the recorder, which must therefore outlive the application.
    m_recorder = &recorder;
    return *this;
}

ShellBuilder& ShellBuilder::setup(SetupHook hook)
{
    m_setup = std::move(hook);
    return *this;
}

ShellBuilder& ShellBuilder::invoke_handler(InvokeHandler handler)
{
    m_invoke = std::move(handler);
    return *this;
}

ShellBuilder& ShellBuilder::allow_automation(bool allowed)
{
    m_automation = allowed;
    return *this;
}

// Moves the services and handlers out of the builder, so one builder serves for one build. When a
// step fails, the half-built application is destroyed on return; its destructor copes with a
// command thread and web context that were not created yet.
Result<std::unique_ptr<ShellApp>> ShellBuilder::build(AppDefinition definition)
{
    std::unique_ptr<ShellApp> app(new ShellApp());
    app->m_definition = std::move(definition);
    app->m_services = std::move(m_services);
    app->m_recorder = m_recorder;
    app->m_setup = std::move(m_setup);
    app->m_invoke = std::move(m_invoke);
    app->m_automation = m_automation;
    if (!app->m_recorder)
        return AppError::message("no recorder is managed");

    for (auto& service : app->m_services) {
        // Borrowed pointers into the service list, which owns the objects. A missing shortcut
        // service fails the build, while without a dialog service the page's folder requests are
        // refused later.
        if (auto* shortcuts = dynamic_cast<X11GlobalShortcuts*>(service.get()))
            app->m_shortcuts = shortcuts;
        if (auto* dialogs = dynamic_cast<DialogService*>(service.get()))
            app->m_dialogs = dialogs;
    }
    if (!app->m_shortcuts)
        return AppError::message("the global-shortcut service is missing");

    app->m_scope = std::make_shared<FileScope>();
    // The fixed patterns are added before the asset server starts, so its first request already
    // meets them.
    for (auto const& pattern : app->m_definition.scope_patterns)
        app->m_scope->allow_pattern(resolve_scope_pattern(pattern));
    app->m_assets = AssetServer::start(app->m_scope);
    if (!app->m_assets)
        return AppError::message("the asset protocol cannot listen on the loopback interface");

    for (auto& service : app->m_services) {
        // Services start before the web context and the command thread exist, so an initialize
        // must not rely on either.
        if (auto started = service->initialize(*app); started.is_error())
            return AppError::message(fmt::format("the {} service cannot start: {}", service->name(), started.error().text()));
    }
    auto context = app->create_web_context();
    if (context.is_error())
        return context.release_error();
    // Created once nothing more can fail, so a failed build starts no command thread. Shortcut
    // work then joins the same queue as the page's commands.
    app->m_commands = std::make_unique<CommandThread>();
    CommandThread* commands = app->m_commands.get();
    app->m_shortcuts->deliver_through([commands](std::function<void()> work) { commands->post(std::move(work)); });
    return app;
}

ShellApp::~ShellApp()
{
    // The screen outlives this object, and a handler left on it would be called with a dangling
    // pointer.
    if (GdkScreen* screen = gdk_screen_get_default())
        g_signal_handlers_disconnect_by_data(screen, this);
    m_commands.reset(); // runs out the queue before the windows go
    // The windows go before the web context their views were created with.
    m_windows.clear();
    m_context.reset();
}

// The first service with the name wins; an unknown name gives null. The application keeps
// ownership.
ShellService* ShellApp::service(std::string_view name) const
{
    for (auto const& service : m_services) {
        if (name == service->name())
            return service.get();
    }
    return nullptr;
}

Result<void> ShellApp::create_web_context()
{
    // Local storage and the rest of the web view's data persist per user, from run to run.
    std::string const data_dir = fmt::format("{}/{}", g_get_user_data_dir(), m_definition.identity.identifier);
    std::string const cache_dir = fmt::format("{}/{}", g_get_user_cache_dir(), m_definition.identity.identifier);
    gio::ObjectPtr<WebKitWebsiteDataManager> const data(webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
    m_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
    if (!m_context)
        return AppError::message("the web context cannot be created");

    // Registered before the windows are created, so their first load already finds the handler.
    webkit_web_context_register_uri_scheme(m_context.get(), "vimlo", on_app_scheme, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_context.get());
    // The secure mark keeps mixed-content rules from applying to the scheme, and the CORS mark
    // permits CORS requests to it.
    webkit_security_manager_register_uri_scheme_as_secure(security, "vimlo");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "vimlo");

    if (m_automation) {
        webkit_web_context_set_automation_allowed(m_context.get(), TRUE);
        g_signal_connect(m_context.get(), "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return {};
}

void ShellApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data)
{
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "vimlo");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), data);
}

WebKitWebView* ShellApp::on_automation_create_web_view(WebKitAutomationSession*, gpointer data)
{
    // The session drives the program as it is: every browsing context it asks for is the
    // main window's view, never a new window.
    auto* app = static_cast<ShellApp*>(data);
    // The label must match the one create_windows tests when it builds the automated window. Once
    // that window is closed, the session gets no view.
    for (auto const& slot : app->m_windows) {
        if (slot.window->label() == "main" && slot.window->alive())
            return slot.window->web_view();
    }
    return nullptr;
}

// Answers a request under the program's own scheme. A test folder replaces the embedded page
// entirely: a file missing there gives a 404, with no fallback to the embedded one.
void ShellApp::on_app_scheme(WebKitURISchemeRequest* request, gpointer)
{
    std::string const uri = webkit_uri_scheme_request_get_uri(request);
    std::string key = webkit_uri_scheme_request_get_path(request);
    if (key.empty() || key == "/")
        key = "/index.html";

    std::optional<PageFile> file;
    // The slash after the origin keeps out a longer name that merely begins the same way; a URI of
    // another origin ends as a 404.
    if (uri.starts_with(std::string(app_origin) + "/")) {
        if (auto folder = test_page_folder())
            file = find_test_page_file(*folder, key);
        else
            file = find_page_file(key);
    }

    if (!file) {
        // Static, because the stream reads the array after this function has returned. One is
        // taken off the size for the closing zero, which leaves 9 bytes.
        static char const not_found[] = "Not Found";
        gio::ObjectPtr<GInputStream> const body(g_memory_input_stream_new_from_data(not_found, sizeof not_found - 1, nullptr));
        gio::ObjectPtr<WebKitURISchemeResponse> const response(webkit_uri_scheme_response_new(body.get(), sizeof not_found - 1));
        webkit_uri_scheme_response_set_status(response.get(), 404, "Not Found");
        webkit_uri_scheme_response_set_content_type(response.get(), "text/plain");
        webkit_uri_scheme_request_finish_with_response(request, response.get());
        return;
    }
    // The stream is read after this function returns, so the bytes move to the heap and are
    // deleted by the free function with the last reference. The stream holds a reference of its
    // own, which is why the local one can be dropped right after it is made.
    auto* bytes = new std::string(std::move(file->bytes));
    GBytes* owned = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
        [](gpointer data) { delete static_cast<std::string*>(data); }, bytes);
    auto const size = static_cast<gint64>(g_bytes_get_size(owned));
    gio::ObjectPtr<GInputStream> const body(g_memory_input_stream_new_from_bytes(owned));
    g_bytes_unref(owned);
    gio::ObjectPtr<WebKitURISchemeResponse> const response(webkit_uri_scheme_response_new(body.get(), size));
    webkit_uri_scheme_response_set_content_type(response.get(), file->content_type.c_str());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Creates the windows in the order of the definition and stops at the first failure, on which run
// gives up with exit code 1.
Result<void> ShellApp::create_windows()
{
    if (!m_definition.default_icon.rgba.empty()) {
        auto const& icon = m_definition.default_icon;
        // The bytes are copied here. Rows have no padding, so the stride is the width times four:
        // an icon 32 pixels wide has rows of 128 bytes.
        GBytes* pixels = g_bytes_new(icon.rgba.data(), icon.rgba.size());
        gio::ObjectPtr<GdkPixbuf> const pixbuf(gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8,
            static_cast<int>(icon.width), static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
        gtk_window_set_default_icon(pixbuf.get());
        g_bytes_unref(pixels);
    }

    bool const test_page = test_page_folder().has_value();
    for (auto const& definition : m_definition.windows) {
        // Held by the window's slot for as long as the program runs.
        gio::ObjectPtr<WebKitUserContentManager> created(webkit_user_content_manager_new());
        WebKitUserContentManager* const content = created.get();
        // The scripts and the message handler are in place before the page is loaded, so that it
        // finds the bridge from its start.
        add_user_scripts(content, definition.label, screen_is_composited());
        if (!webkit_user_content_manager_register_script_message_handler_with_reply(content, "vimlo", nullptr))
            return AppError::message(fmt::format("the page bridge of window {} cannot be registered", definition.label));

        bool const automated = m_automation && definition.label == "main";
        auto window = std::make_unique<ShellWindow>(definition, m_context.get(), content, automated);
        // Stays valid when the owner moves into the slot below, since the window object itself
        // does not move.
        ShellWindow* raw = window.get();
        raw->follow_compositing(screen_is_composited());
        // A signal handler carries one data pointer. The window travels in it and the application
        // hangs on the content manager, where on_script_message picks it up.
        g_signal_connect_data(content, "script-message-with-reply-received::vimlo", G_CALLBACK(on_script_message), raw, nullptr, GConnectFlags(0));
        g_object_set_data(G_OBJECT(content), "vimlo-app", this);
        raw->on_destroyed([this] { window_destroyed(); });
        // The view is asked for at the time of the resize, as it may be gone by then, and the
        // script does nothing on a page without the bridge.
        raw->on_resized([raw] {
            if (raw->web_view())
                webkit_web_view_evaluate_javascript(raw->web_view(), "window.vimlo && window.vimlo.__resized()", -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        });
        if (test_page) {
            // The test page reports through its own handler, one line on standard output each.
            webkit_user_content_manager_register_script_message_handler(content, "vimloTest");
            g_signal_connect(content, "script-message-received::vimloTest", G_CALLBACK(+[](WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
                gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
                std::printf("vimlo-test: %s\n", text ? text : "");
                // Output into a pipe is buffered in blocks, so without the flush a reader would
                // get the lines late.
                std::fflush(stdout);
                g_free(text);
            }), nullptr);
        }
        raw->load(std::string(app_origin) + "/" + definition.url);
        if (definition.visible)
            gtk_widget_show(GTK_WIDGET(raw->gtk_window()));
        // The last value tells window_destroyed whether this window keeps the program alive.
        m_windows.push_back({ std::move(window), created.release(), !definition.skip_taskbar });
    }
    return {};
}

// Adds the bridge and the compositing flag for the top frame, to run at document start, ahead of
// the page's own scripts. The null-terminated allow list limits both to the app's origin, so a
// page from elsewhere gets neither.
void ShellApp::add_user_scripts(WebKitUserContentManager* content, std::string const& label, bool composited)
{
    std::string const own_pages = std::string(app_origin) + "/*";
    char const* allow[] = { own_pages.c_str(), nullptr };
    for (std::string const& script : { bridge_script(label, m_assets->url_prefix()), composited_flag_script(composited) }) {
        WebKitUserScript* user_script = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
        webkit_user_content_manager_add_script(content, user_script);
        webkit_user_script_unref(user_script);
    }
}

void ShellApp::on_composited_changed(GdkScreen*, gpointer data)
{
    auto* app = static_cast<ShellApp*>(data);
    bool const composited = screen_is_composited();
    std::string const flag = composited_flag_script(composited);
    for (auto const& slot : app->m_windows) {
        // Pages loaded later start with the new flag; the loaded ones are told now.
        webkit_user_content_manager_remove_all_scripts(slot.content);
        // The removal took the bridge out along with the old flag, so both are added again.
        // Without the removal, a change would leave the previous pair in place beside the new one.
        app->add_user_scripts(slot.content, slot.window->label(), composited);
        slot.window->follow_compositing(composited);
        if (WebKitWebView* view = slot.window->web_view())
            webkit_web_view_evaluate_javascript(view, flag.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// Returns 1 when the windows or the setup hook fail, without having entered the loop, and 0 after
// a normal end. The windows exist before the setup hook runs, so it can look them up.
int ShellApp::run(RunEventHandler handler)
{
    m_run_event = std::move(handler);

    if (auto created = create_windows(); created.is_error()) {
        std::fprintf(stderr, "Failed to setup app: %s\n", created.error().text().c_str());
        return 1;
    }
    if (GdkScreen* screen = gdk_screen_get_default())
        g_signal_connect(screen, "composited-changed", G_CALLBACK(on_composited_changed), this);
    if (m_setup) {
        if (auto setup = m_setup(*this); setup.is_error()) {
            std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().text().c_str());
            return 1;
        }
    }
    // Returns when the handler is done, so Ready is complete before gtk_main starts.
    deliver_run_event(RunEvent::Ready);

    // GLib calls this from the main loop, not inside the signal itself, so it may lock and
    // allocate. The source stays installed, and a second signal is ignored by request_exit.
    auto const on_signal = +[](gpointer data) -> gboolean {
        static_cast<ShellApp*>(data)->request_exit();
        return G_SOURCE_CONTINUE;
    };
    // An interrupt, a kill, a logout, or the terminal that started the program going away:
    // each ends it through the exit hook, which keeps a running recording.
    guint const sigint = g_unix_signal_add(SIGINT, on_signal, this);
    guint const sigterm = g_unix_signal_add(SIGTERM, on_signal, this);
    guint const sighup = g_unix_signal_add(SIGHUP, on_signal, this);

    gtk_main();

    g_source_remove(sigint);
    g_source_remove(sigterm);
    g_source_remove(sighup);
    // From here on window operations do nothing, so a command still running cannot wait for
    // a loop that no longer turns.
    close_main_thread();
    // Queued behind the commands still waiting, so the handler sees Exit after they have run.
    deliver_run_event(RunEvent::Exit);
    return 0;
}

// Posts the event to the command thread and turns the main context until the handler has run.
// Simply blocking here would deadlock, since a command ahead of it in the queue may be waiting in
// run_on_main for this very thread.
void ShellApp::deliver_run_event(RunEvent event)
{
    if (!m_run_event || !m_commands)
        return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    m_commands->post([this, event, done] {
        m_run_event(*this, event);
        done->store(true);
        // The iteration below may be asleep with no event due; without this wakeup it could miss
        // that the flag has changed.
        g_main_context_wakeup(g_main_context_default());
    });
    // Signals, page messages and window events are handled in here too, so callers must expect to
    // be re-entered.
    while (!done->load())
        g_main_context_iteration(g_main_context_default(), TRUE);
}

void ShellApp::window_destroyed()
{
    // The program ends with the last window the user can reach from the taskbar: a window
    // kept out of it (the region outline) only serves another and never keeps it alive.
    for (auto const& slot : m_windows) {
        if (slot.in_taskbar && slot.window->alive())
            return;
    }
    // The exit waits for an idle callback, so the destruction that led here finishes first and the
    // exit hook does not run inside it.
    g_idle_add(
        +[](gpointer data) -> gboolean {
            static_cast<ShellApp*>(data)->request_exit();
            return G_SOURCE_REMOVE;
        },
        this);
}

void ShellApp::request_exit()
{
    if (m_exiting)
        return;
    // Set before the event is delivered, because the delivery turns the loop and another signal or
    // a closing window can lead back here.
    m_exiting = true;
    deliver_run_event(RunEvent::ExitRequested);
    // The loop is left after the hook has finished, so the hook can still reach the windows
    // through run_on_main.
    gtk_main_quit();
}

WindowOps* ShellApp::window(std::string_view label)
{
    // The list is fixed once the windows exist; a window that was closed answers nothing.
    for (auto const& slot : m_windows) {
        if (slot.window->label() == label)
            return slot.window.get();
    }
    return nullptr;
}

// May be called from another thread: the script is built on the caller's thread, and the call then
// waits until it has been handed to the open views. A name that fails the check drops the event
// without an error.
void ShellApp::emit(std::string_view event, nlohmann::json const& payload)
{
    if (!is_valid_event_name(event))
        return;
    // Both arguments are written as JSON, so a quote or a line break in them stays inside its
    // string.
    std::string const script = fmt::format("window.vimlo && window.vimlo.__dispatch({}, {})",
        to_json_text(nlohmann::json(std::string(event))), to_json_text(payload));
    // The result is ignored: once the loop has ended, the event is simply lost.
    run_on_main([&] {
        for (auto const& slot : m_windows) {
            if (WebKitWebView* view = slot.window->web_view())
                webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
        }
    });
}

Result<void> ShellApp::allow_directory(fs::path const& folder, bool recursive)
{
    if (!m_scope->allow_directory(folder, recursive))
        return AppError::message(fmt::format("{} is no folder the page can be let into", folder.string()));
    return {};
}

GlobalShortcuts& ShellApp::shortcuts()
{
    // Set for a built application, as build fails without the service.
    return *m_shortcuts;
}

// Judged by the view's current address, since the page may have navigated after its first load. A
// view that is gone or has no address yet counts as foreign.
bool ShellApp::page_is_own_origin(ShellWindow const& window) const
{
    if (!window.web_view())
        return false;
    char const* uri = webkit_web_view_get_uri(window.web_view());
    return uri && std::string_view(uri).starts_with(std::string(app_origin) + "/");
}

void ShellApp::on_script_message(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data)
{
    auto* app = static_cast<ShellApp*>(g_object_get_data(G_OBJECT(content), "vimlo-app"));
    app->handle_message(*static_cast<ShellWindow*>(data), value, reply);
}

void ShellApp::handle_message(ShellWindow& window, JSCValue* value, WebKitScriptMessageReply* reply)
{
    // The answer may come long after the signal handler has returned, so both objects are held
    // from here on. A path that left without settle would leak them and keep the page's promise
    // open.
    webkit_script_message_reply_ref(reply);
    JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));

    // Stands before the parsing, so a page of another origin is refused whatever it asks for.
    if (!page_is_own_origin(window))
        return settle(reply, context, false, "the page is not of the app's own origin");

    gchar* text = jsc_value_to_json(value, 0);
    // With exceptions turned off, broken text gives a discarded value. That is no object, so it
    // ends as a malformed message below.
    nlohmann::json message = nlohmann::json::parse(text ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string())
        return settle(reply, context, false, "malformed message");

    std::string const kind = message["kind"];
    if (kind == "invoke")
        return handle_invoke(window, message, reply, context);
    // A window message without a text operation falls through to the unknown-kind answer.
    if (kind == "window" && message.contains("op") && message["op"].is_string())
        return handle_window_op(window, message["op"], reply, context);
    if (kind == "dialog")
        return handle_dialog(window, message, reply, context);
    settle(reply, context, false, fmt::format("unknown message kind {}", kind));
}

// Queues the command and returns at once, so the window loop goes on while the command runs.
void ShellApp::handle_invoke(ShellWindow& window, nlohmann::json& message, WebKitScriptMessageReply* reply, JSCContext* context)
{
    if (!message.contains("cmd") || !message["cmd"].is_string())
        return settle(reply, context, false, "malformed message");
    std::string const name = message["cmd"];
    // Moved, never copied: a copy recurses once per level, and the dispatcher is what
    // refuses a value nested too deep.
    nlohmann::json args = nlohmann::json::object();
    // Missing arguments become an empty object; a value of another type is passed on as it is.
    if (auto const it = message.find("args"); it != message.end())
        args = std::move(*it);

    // The page's promise is settled on the main thread once the command has answered; the
    // answer is dropped when the loop has already ended.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The flag is shared by the copies of the responder, and the exchange lets just the first call
    // through, whichever thread it comes from. A second settle would use references already
    // released.
    Responder responder = [reply, context, answered](bool success, nlohmann::ordered_json value) {
        if (answered->exchange(true))
            return;
        // The locals can be captured by reference: run_on_main waits for the work, and a task left
        // in the queue after closing skips it.
        run_on_main([&] { settle(reply, context, success, std::move(value)); });
    };
    // The window's address stays valid, because the destructor drains this queue before it clears
    // the windows. The lambda is mutable so that the arguments can be moved on once more.
    m_commands->post([this, &window, name, args = std::move(args), responder]() mutable {
        Invocation invocation { name, InvokePayload { std::move(args) }, &window, this };
        // A false answer means the handler took no command of this name, so the page gets an error
        // here and its promise does not stay open.
        if (!m_invoke || !m_invoke(invocation, responder))
            responder(false, command_not_found_text(name));
    });
}

// Looks the operation up in the table, then its permission in the definition, and acts last. An
// unknown "setTitle" is refused as "window.setTitle not allowed", a known "toggleMaximize" without
// permission as "window.toggle_maximize not allowed".
void ShellApp::handle_window_op(ShellWindow& window, std::string const& op, WebKitScriptMessageReply* reply, JSCContext* context)
{
    char const* permission = nullptr;
    for (auto const& entry : window_op_permissions) {
        if (op == entry.op)
            permission = entry.permission;
    }
    if (!permission)
        return settle(reply, context, false, fmt::format("window.{} not allowed", op));
    if (!m_definition.permissions.contains(std::string_view(permission)))
        return settle(reply, context, false, not_allowed_text(permission));

    if (op == "isMaximized")
        return settle(reply, context, true, window.is_maximized());
    // Both names do the same, but they have separate permissions, so one can be granted without
    // the other.
    if (op == "toggleMaximize" || op == "internalToggleMaximize")
        window.toggle_maximize();
    else if (op == "minimize")
        gtk_window_iconify(window.gtk_window());
    else if (op == "close")
        gtk_window_close(window.gtk_window());
    else if (op == "startDragging")
        window.start_dragging();
    // Success means that the request was passed on: GTK closes or iconifies a window after the
    // call has returned. The value is null.
    settle(reply, context, true, nullptr);
}

void ShellApp::handle_dialog(ShellWindow& window, nlohmann::json const& message, WebKitScriptMessageReply* reply, JSCContext* context)
{
    if (message.value("op", "") != "pickFolder")
        return settle(reply, context, false, "dialog operation not allowed");
    // A missing dialog service is answered like a missing permission.
    if (!m_dialogs || !m_definition.permissions.contains(std::string_view("dialog:open")))
        return settle(reply, context, false, not_allowed_text("dialog:open"));
    // Options that are missing or of the wrong type are left out one by one, and the chooser then
    // uses its own title and starting folder.
    nlohmann::json const options = message.contains("options") && message["options"].is_object() ? message["options"] : nlohmann::json::object();
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    if (options.contains("title") && options["title"].is_string())
        title = options["title"].get<std::string>();
    if (options.contains("defaultPath") && options["defaultPath"].is_string())
        default_path = options["defaultPath"].get<std::string>();
    // The reply and its context live on through the references from handle_message until the user
    // answers, and the chooser's single answer releases them. Cancelling is a success with the
    // value null, so the page's promise does not fail.
    m_dialogs->pick_folder(window.gtk_window(), title, default_path, [reply, context](std::optional<std::string> folder) {
        settle(reply, context, true, folder ? nlohmann::json(*folder) : nlohmann::json(nullptr));
    });
}

} // namespace vimlo::shell
