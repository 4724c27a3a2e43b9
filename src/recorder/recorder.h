#pragma once

// The program's one recording session and the operations that move it: start, pause,
// resume, stop (which assembles the recording) and cancel (which throws it away).

#include "lib/result.h"
#include "recorder/audio_capture.h"
#include "recorder/capture_process.h"
#include "recorder/capture_settings.h"
#include "recorder/input_poller.h"
#include "recorder/work_folder_registry.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace vimlo {

// What a session records, as the start's settings give it.
struct SessionSettings {
    CaptureSettings capture;
    bool system_audio { false };
    bool mic_enabled { false }; // always the default input: the chosen microphone is not used
};

// The recording a successful stop made.
struct FinishedRecording {
    std::filesystem::path path;
    std::uint64_t duration_ms { 0 }; // the length of the file, read back from it
    std::int32_t width { 0 };        // the size of the file's frames, as its first segment grabbed them
    std::int32_t height { 0 };
    std::uint64_t size_bytes { 0 };
};

// What a stop takes out of the session under the lock, to be finished after it.
struct TakenSession;

// Idle while `settings` is none; recording while `screen_capture` is present; paused while
// `settings` is present and `screen_capture` is none. Touched only under the Recorder's lock.
struct RecordingSession {
    std::optional<CaptureProcess> screen_capture; // present exactly while a stretch is recorded
    std::optional<CaptureProcess> webcam_capture;
    std::vector<std::filesystem::path> screen_segments; // in recording order
    // When each screen segment's first frame was grabbed, as far as its child said.
    std::map<std::filesystem::path, std::chrono::system_clock::time_point> first_frames;
    std::vector<std::filesystem::path> webcam_segments; // named by their screen segment's index
    std::optional<SessionSettings> settings;
    std::optional<std::filesystem::path> session_dir;
    platform::FileDescriptor session_lock; // held while the session may still write into session_dir
    std::optional<WorkFolderEntry> work_folder_entry; // dropped once the recording is made
    std::chrono::nanoseconds active_time { 0 }; // of the finished stretches
    std::optional<std::chrono::steady_clock::time_point> segment_started; // of the running stretch
    std::optional<AudioCapture> system_audio;
    std::optional<AudioCapture> mic_audio;
    std::int32_t width { 0 }; // the size the start's first segment records, its frames' size
    std::int32_t height { 0 };
    std::optional<InputPoller> input_poller;
};

// One mutex around the session. Every operation holds it for its critical part; the
// worker threads never take it.
class Recorder {
public:
    Recorder() = default;
    Recorder(Recorder const&) = delete;
    Recorder& operator=(Recorder const&) = delete;

    // The work folder and the recording go into `output_dir`. A paused take is first finished
    // into `output_dir` as a stop would finish it, unless the settings are refused; when that
    // finish fails, its failure is answered and no new take begins. A start that fails leaves
    // no work folder.
    [[nodiscard]] Result<void> start(SessionSettings const&, std::filesystem::path const& output_dir);
    [[nodiscard]] Result<void> pause();
    [[nodiscard]] Result<void> resume();
    [[nodiscard]] Result<FinishedRecording> stop(std::filesystem::path const& output_dir);
    // Stops every child and worker and deletes the work folder; does nothing when idle.
    void cancel();

private:
    void set_audio_paused(bool); // under the lock
    // Leaves the session idle; its children must have been stopped. Under the lock.
    TakenSession take_session();

    std::mutex m_mutex;
    RecordingSession m_session;
};

} // namespace vimlo

namespace vimlo {

// The body of cancel_recording: the recording, if any, is thrown away. Never fails; on an
// idle recorder it does nothing.
void cancel_session(Recorder&);

// The body of the exit hook: a take that runs or is paused is finished into `output_dir` as a
// stop would finish it, within `bound`. What is not done by then (a long take's sound still
// being mixed) is ended, and the work folder stays, whole, for the next start to make the
// recording from. Nothing is thrown away; on an idle recorder it does nothing.
void finish_session_on_exit(Recorder&, std::filesystem::path const& output_dir, std::chrono::milliseconds bound);

} // namespace vimlo
