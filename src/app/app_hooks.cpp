#include "app/app_hooks.h"

#include "ffmpeg/encoder.h"
#include "hotkeys/hotkey_commands.h"
#include "recorder/recorder.h"
#include "recorder/recovery.h"
#include "settings/folders.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace vimlo {

namespace {

// A session that ends (a logout) gives its programs some ten seconds after asking them to
// quit; a take is finished within that, or left whole for the next start.
constexpr std::chrono::milliseconds exit_finish_bound { 9000 };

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
    // The encoder's test encodes run now rather than inside the first start_recording.
    choose_h264_encoder_in_background();
    // The work folders that dead sessions left become recordings beside the window rather
    // than before it: the library's listing waits for them, nothing else does.
    start_recovery_in_background();
    return {};
}

void on_run_event(AppHandle& app, RunEvent event)
{
    if (event == RunEvent::ExitRequested || event == RunEvent::Exit)
        finish_session_on_exit(app.recorder(), resolve_output_dir(), exit_finish_bound);
}

} // namespace vimlo
