/*
 * Translates between the dispatcher's records and the Recorder: settings are converted on the way
 * in, a finished recording on the way out, and the session's state and locking stay in the
 * Recorder passed to each call.
 */
#include "recorder/recording_commands.h"

#include "lib/frame_rate.h"
#include "lib/utf8.h"
#include "settings/folders.h"

namespace vimlo::commands {

namespace {

SessionSettings session_settings(RecordingSettings const& settings)
{
    // Stays none when the settings carry no region, so the capture can tell that from a rectangle
    // of zeros.
    std::optional<ScreenRect> region;
    if (settings.region)
        region = ScreenRect { settings.region->x, settings.region->y, settings.region->width, settings.region->height };
    return SessionSettings {
        .capture = CaptureSettings {
            .mode = settings.mode,
            .region = region,
            .window_id = settings.window_id,
            .monitor_id = settings.monitor_id,
            .fps = settings.fps,
            .smooth_cursor = settings.smooth_cursor,
            .webcam_enabled = settings.webcam_enabled,
            .webcam_device_id = settings.webcam_device_id,
        },
        .system_audio = settings.system_audio,
        .mic_enabled = settings.mic_enabled,
    };
}

} // namespace

Result<void> start_recording(RecordingSettings const& settings, Recorder& recorder)
{
    // Checked before the recorder is touched: its start first finishes a paused take, which a
    // refused frame rate must leave paused.
    if (auto refused = refuse_frame_rate(settings.fps))
        return *refused;
    return recorder.start(session_settings(settings), resolve_output_dir());
}

Result<void> pause_recording(Recorder& recorder)
{
    return recorder.pause();
}

Result<void> resume_recording(Recorder& recorder)
{
    return recorder.resume();
}

Result<MediaInfo> stop_recording(Recorder& recorder)
{
    // The output folder is resolved afresh here, not remembered from the start; a failed stop
    // returns its error before any MediaInfo is built.
    auto made = VIMLO_TRY(recorder.stop(resolve_output_dir()));
    return MediaInfo {
        .path = path_text(made.path),
        .duration_ms = made.duration_ms,
        .width = made.width,
        .height = made.height,
        .size_bytes = made.size_bytes,
    };
}

Result<void> cancel_recording(Recorder& recorder)
{
    // Gives no result to pass on, so success is answered even when nothing was being recorded.
    cancel_session(recorder);
    return {};
}

} // namespace vimlo::commands
