#pragma once

// Sound of one source (what the machine plays, or the microphone) written to a WAV file
// whose time line is the recording's active time: silence where the source delivers
// nothing, nothing while the recording is paused.

#include "platform/audio.h"
#include "recorder/sound_stretch.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vimlo {

// Shared by the handle (commands) and the worker thread.
struct AudioCaptureShared {
    std::filesystem::path wav_path;                  // set before the worker starts, then only read
    std::atomic<std::uint64_t> bytes_written { 0 };  // written by the worker; 0 after a failure
    std::atomic<bool> running { true };              // cleared by the handle; the worker ends then
    std::atomic<bool> paused { false };              // set and cleared by the handle
    // Written by the worker alone; read only after it has been joined.
    std::vector<SoundStretchStart> stretches;
};

// The handle of one capture. Discarding it without stop_audio_capture ends the worker and
// leaves the file where it is.
class AudioCapture {
public:
    AudioCapture(AudioCapture&&) noexcept;
    AudioCapture& operator=(AudioCapture&&) noexcept;
    ~AudioCapture();

    // The recording's pause and resume; takes effect within one 8 ms tick.
    void set_paused(bool);
    std::filesystem::path const& wav_path() const { return m_shared->wav_path; }

private:
    friend std::optional<AudioCapture> start_audio_capture(platform::Audio&, platform::AudioDirection, std::filesystem::path);
    friend std::optional<CapturedSound> finish_audio_capture(AudioCapture);

    AudioCapture(std::shared_ptr<AudioCaptureShared>, std::thread);
    void end_worker();

    std::shared_ptr<AudioCaptureShared> m_shared;
    std::thread m_worker;
};

// Starts capturing the default device of that direction into wav_path (created by the
// worker). None when there is no such device now, which is no error: the recording goes on
// without that source. The forms without an Audio use the system's.
std::optional<AudioCapture> start_audio_capture(platform::Audio&, platform::AudioDirection, std::filesystem::path wav_path);
std::optional<AudioCapture> start_audio_capture(platform::AudioDirection, std::filesystem::path wav_path);

// Ends the capture; the WAV and where each stretch begins in it when it holds sound, else
// none (the file is deleted: it was never written, or the capture failed).
std::optional<CapturedSound> finish_audio_capture(AudioCapture);
// The same, giving only the WAV's path.
std::optional<std::filesystem::path> stop_audio_capture(AudioCapture);

// Discards a capture without a stop: the worker ends, the file stays where it is (the
// session folder's removal takes it). The same happens when a handle is destroyed.
void drop_audio_capture(AudioCapture);

// The worker's loop, exposed for the tests: runs until `running` is cleared.
void capture_audio_to_wav(AudioCaptureShared&, platform::Audio&, platform::AudioDirection);

} // namespace vimlo
