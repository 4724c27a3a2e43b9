#include "app/app_hooks.h"

#include "ffmpeg/encoder.h"
#include "hotkeys/hotkey_commands.h"
#include "lib/utf8.h"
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

namespace fs = std::filesystem;

} // namespace

Result<void> setup_app(AppHandle& app)
{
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
    // than before it: nothing waits for them, and the page hears of each one as it is placed.
    start_recovery_in_background([&app](fs::path const& recording) { app.emit(recovered_event, path_text(recording)); });
    return {};
}

void on_run_event(AppHandle& app, RunEvent event)
{
    if (event != RunEvent::ExitRequested && event != RunEvent::Exit)
        return;
    // A recovery still running gives way at once: what it has not finished stays whole for the
    // next start, and the take in hand gets the moments the exit has.
    stop_recovery(std::chrono::steady_clock::now());
    finish_session_on_exit(app.recorder(), resolve_output_dir(), exit_finish_bound);
}

} // namespace vimlo
