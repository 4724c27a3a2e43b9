#include "lib/app_hooks.h"

#include "hotkeys/hotkey_commands.h"
#include "recorder/recorder.h"
#include "settings/folders.h"

#include <filesystem>
#include <system_error>

namespace vimlo {

namespace {

// Pending: the recording session's cancel_session (ask the ffmpeg children to quit, stop the
// capture threads, delete the work folder) takes this place once the session exists. Until
// then no recording can run, so there is nothing to cancel.
void cancel_session_pending(Recorder&) { }

} // namespace

Result<void> setup_app(AppHandle& app)
{
    namespace fs = std::filesystem;
    fs::path const output = resolve_output_dir();
    fs::path const pictures = pictures_dir();
    std::error_code ignored;
    fs::create_directories(output, ignored);
    fs::create_directories(pictures, ignored);
    (void)app.allow_directory(output, true);
    (void)app.allow_directory(pictures, true);
    register_hotkeys_at_start(app);
    return {};
}

void on_run_event(AppHandle& app, RunEvent event)
{
    if (event == RunEvent::ExitRequested || event == RunEvent::Exit)
        cancel_session_pending(app.recorder());
}

} // namespace vimlo
