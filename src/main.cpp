// The process entry: logging, the shell with its services, the managed recorder, the hooks,
// the command dispatcher and the application definition, then the window event loop.
#include "app/app_hooks.h"
#include "app/dispatcher.h"
#include "app_version.h"
#include "hotkeys/hotkey_commands.h"
#include "lib/logging.h"
#include "recorder/recorder.h"
#include "shell/definition.h"
#include "shell/dialog_service.h"
#include "shell/main_thread.h"
#include "shell/shell_app.h"
#include "shell/x11_global_shortcuts.h"

#include <gtk/gtk.h>
#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

using namespace vimlo;

// The definition is built on a thread of its own only for the larger stack it may need.
shell::AppDefinition build_definition_on_large_stack()
{
    std::optional<shell::AppDefinition> definition;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    auto const body = +[](void* out) -> void* {
        pthread_setname_np(pthread_self(), "vimlo-definition");
        static_cast<std::optional<shell::AppDefinition>*>(out)->emplace(shell::build_app_definition());
        return nullptr;
    };
    int const error = pthread_create(&thread, &attributes, body, &definition);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack: %s (os error %d)\n", std::strerror(error), error);
        std::exit(1);
    }
    pthread_join(thread, nullptr);
    return std::move(*definition);
}

[[noreturn]] void app_main(bool automation)
{
    configure_logging_from_environment();
    // A reader that went away (the web view's player, an ffmpeg pipe) must not end the program.
    std::signal(SIGPIPE, SIG_IGN);

    static Recorder recorder;
    AppHandle* app_handle = nullptr; // set once built; the shortcut handler runs only after that
    shell::ShellBuilder builder;
    builder.add_service(std::make_unique<shell::OsInfoService>())
        .add_service(std::make_unique<shell::FileSystemService>())
        .add_service(std::make_unique<shell::DialogService>())
        .add_service(std::make_unique<shell::X11GlobalShortcuts>([&app_handle](Hotkey const& hotkey, shell::ShortcutState state) {
            on_global_shortcut(*app_handle, hotkey, state == shell::ShortcutState::Pressed ? ShortcutState::Pressed : ShortcutState::Released);
        }))
        .manage(recorder)
        .setup(setup_app)
        .invoke_handler(invoke_handler)
        .allow_automation(automation);

    shell::AppDefinition definition = build_definition_on_large_stack();

    shell::adopt_main_thread();
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fputs("error while building Vimlo: cannot open the display\n", stderr);
        std::exit(1);
    }
    auto built = builder.build(std::move(definition));
    if (built.is_error()) {
        std::fprintf(stderr, "error while building Vimlo: %s\n", built.error().text().c_str());
        std::exit(1);
    }
    std::unique_ptr<shell::ShellApp> app = built.release_value();
    app_handle = app.get();
    int const status = app->run(on_run_event);
    app.reset(); // the web views go first, so the page's storage reaches the disk
    std::exit(status);
}

constexpr char const usage[] = R"(Usage: vimlo [--version | --help]

Vimlo records the screen, a region or one window with sound, a webcam bubble and the cursor,
and exports the recording as MP4, GIF or WebM. It runs on an X11 display and needs ffmpeg.

Options:
  --version     print the version and exit
  --help        print this text and exit
  --automation  let a WebDriver session drive the main window's page
)";

bool has_option(int argc, char** argv, char const* option)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], option) == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Both answer before anything touches the display, so they work on a text console too.
    if (has_option(argc, argv, "--help")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (has_option(argc, argv, "--version")) {
        std::printf("vimlo %s\n", app_version);
        return 0;
    }
    // WebKitWebDriver starts the program with --automation to drive the main window's page.
    app_main(has_option(argc, argv, "--automation"));
}
