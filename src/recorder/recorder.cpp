#include "recorder/recorder.h"

#include "enumerate/monitors.h"
#include "enumerate/windows.h"
#include "ffmpeg/assemble.h"
#include "ffmpeg/encoder.h"
#include "lib/stamped_path.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/screen_capture.h"
#include "recorder/session_folder.h"
#include "recorder/sound_alignment.h"
#include "recorder/webcam_capture.h"

#include <fmt/format.h>
#include <system_error>
#include <thread>

namespace vimlo {

namespace {

using Clock = std::chrono::steady_clock;

// The audio workers get this long to write what the children's last moments sent before
// they are stopped.
constexpr auto audio_settle_time = std::chrono::milliseconds(250);

struct CaptureArea {
    std::int32_t x { 0 };
    std::int32_t y { 0 };
    std::int32_t width { 0 };
    std::int32_t height { 0 };
};

// The size and origin a session records its samples against, from the settings alone:
// the window is not restored here, so a minimised window gives its minimised rectangle.
CaptureArea capture_area(CaptureSettings const& settings)
{
    if (settings.mode == "region") {
        if (!settings.region)
            return {};
        return { settings.region->x, settings.region->y, settings.region->width, settings.region->height };
    }
    if (settings.mode == "window") {
        auto const handle = settings.window_id ? parse_window_id(*settings.window_id) : std::nullopt;
        auto const rect = handle ? window_rect(*handle) : std::nullopt;
        if (!rect)
            return {};
        return { rect->x, rect->y, rect->width, rect->height };
    }
    if (auto const monitor = find_monitor(settings.monitor_id))
        return { monitor->x, monitor->y, monitor->width, monitor->height };
    return { 0, 0, 1920, 1080 };
}

std::uint64_t whole_milliseconds(std::chrono::nanoseconds duration)
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

std::uint64_t size_or_zero(std::filesystem::path const& path)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void remove_folder(std::filesystem::path const& folder)
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void stop_audio_dropping_file(std::optional<AudioCapture>& capture)
{
    if (capture)
        (void)stop_audio_capture(std::move(*capture));
    capture.reset();
}

} // namespace

Result<void> Recorder::start(SessionSettings const& settings, std::filesystem::path const& output_dir)
{
    std::lock_guard lock(m_mutex);
    if (m_session.screen_capture)
        return AppError::already_recording();
    // The encoder's choice can take seconds the first time: made before any capture starts,
    // it cannot put the sound ahead of the picture.
    (void)h264_encoder();

    auto folder = VIMLO_TRY(create_session_folder(output_dir, local_time_stamp()));
    auto const session_dir = folder.path;
    // Found again by a later start wherever the output folder goes, unless the stop drops it.
    auto work_folder_entry = register_work_folder(session_dir);

    auto const area = capture_area(settings.capture);

    // The audio runs before the screen child so that no sound of the first frames is lost.
    std::optional<AudioCapture> system_audio;
    if (settings.system_audio)
        system_audio = start_audio_capture(platform::AudioDirection::Loopback, session_dir / "system.wav");
    std::optional<AudioCapture> mic_audio;
    if (settings.mic_enabled)
        mic_audio = start_audio_capture(platform::AudioDirection::Microphone, session_dir / "mic.wav");

    auto screen = start_screen_segment(settings.capture, session_dir, 0);
    if (screen.is_error()) {
        // The work folder stays with whatever the failed start wrote into it.
        stop_audio_dropping_file(system_audio);
        stop_audio_dropping_file(mic_audio);
        return screen.release_error();
    }
    auto webcam = start_webcam_segment(settings.capture, session_dir, 0);

    m_session.screen_capture = std::move(screen.value().process);
    m_session.screen_segments = { screen.value().path };
    m_session.first_frames.clear();
    if (screen.value().first_frame_at)
        m_session.first_frames[screen.value().path] = *screen.value().first_frame_at;
    m_session.webcam_segments.clear();
    m_session.webcam_capture.reset();
    if (webcam) {
        m_session.webcam_capture = std::move(webcam->process);
        m_session.webcam_segments.push_back(webcam->path);
    }
    // A paused session that this start replaces gives up its captures; its work folder
    // stays on disk.
    m_session.system_audio.reset();
    m_session.system_audio = std::move(system_audio);
    m_session.mic_audio.reset();
    m_session.mic_audio = std::move(mic_audio);

    // A sampler still held from a paused session is replaced; its samples are dropped.
    m_session.input_poller = start_input_poller(area.x, area.y,
        CursorJournalWriter::start(session_dir, { area.width, area.height, settings.capture.smooth_cursor }));

    m_session.settings = settings;
    m_session.segment_started = Clock::now();
    m_session.active_time = {};
    m_session.width = area.width;
    m_session.height = area.height;
    m_session.session_dir = session_dir;
    m_session.session_lock = std::move(folder.lock);
    m_session.work_folder_entry = std::move(work_folder_entry);
    return {};
}

void Recorder::set_audio_paused(bool paused)
{
    if (m_session.system_audio)
        m_session.system_audio->set_paused(paused);
    if (m_session.mic_audio)
        m_session.mic_audio->set_paused(paused);
}

Result<void> Recorder::pause()
{
    std::lock_guard lock(m_mutex);
    if (!m_session.screen_capture)
        return AppError::not_recording();

    stop_ffmpeg(m_session.screen_capture);
    stop_ffmpeg(m_session.webcam_capture);
    // The clocks stop after the children have quit: their quitting counts as recorded time.
    set_audio_paused(true);
    if (m_session.input_poller)
        m_session.input_poller->pause();
    if (m_session.segment_started) {
        m_session.active_time += Clock::now() - *m_session.segment_started;
        m_session.segment_started.reset();
    }
    return {};
}

Result<void> Recorder::resume()
{
    std::lock_guard lock(m_mutex);
    if (m_session.screen_capture)
        return {};
    if (!m_session.settings || !m_session.session_dir)
        return AppError::not_recording();

    auto const& settings = *m_session.settings;
    auto const index = static_cast<std::uint32_t>(m_session.screen_segments.size());
    // The sound runs from before the grabber starts, so that it covers the first frame; the
    // stop cuts what comes before that frame.
    set_audio_paused(false);
    auto started = start_screen_segment(settings.capture, *m_session.session_dir, index);
    if (started.is_error()) {
        // A failed start leaves the session paused as it was.
        set_audio_paused(true);
        return started.release_error();
    }
    auto screen = started.release_value();
    m_session.screen_segments.push_back(screen.path);
    if (screen.first_frame_at)
        m_session.first_frames[screen.path] = *screen.first_frame_at;
    m_session.screen_capture = std::move(screen.process);

    if (settings.capture.webcam_enabled) {
        if (auto webcam = start_webcam_segment(settings.capture, *m_session.session_dir, index)) {
            m_session.webcam_capture = std::move(webcam->process);
            m_session.webcam_segments.push_back(webcam->path);
        }
    }
    if (m_session.input_poller)
        m_session.input_poller->resume();
    m_session.segment_started = Clock::now();
    return {};
}

Result<FinishedRecording> Recorder::stop(std::filesystem::path const& output_dir)
{
    std::vector<std::filesystem::path> screen_segments;
    std::vector<ScreenSegmentStart> segment_starts;
    std::vector<std::filesystem::path> webcam_segments;
    std::filesystem::path session_dir;
    platform::FileDescriptor session_lock; // given up as the stop ends, whatever it met
    std::optional<WorkFolderEntry> work_folder_entry; // kept for a later start when the stop fails
    std::optional<InputSamples> samples;
    std::optional<AudioCapture> system_audio;
    std::optional<AudioCapture> mic_audio;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool nocursor = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_session.screen_capture && m_session.screen_segments.empty())
            return AppError::not_recording();

        stop_ffmpeg(m_session.screen_capture);
        stop_ffmpeg(m_session.webcam_capture);
        if (m_session.segment_started) {
            m_session.active_time += Clock::now() - *m_session.segment_started;
            m_session.segment_started.reset();
        }

        // From here on the session is idle, whatever the rest of the stop meets.
        screen_segments = std::exchange(m_session.screen_segments, {});
        for (auto const& segment : screen_segments) {
            auto const first_frame = m_session.first_frames.find(segment);
            segment_starts.push_back({ segment,
                first_frame == m_session.first_frames.end() ? std::nullopt : std::optional(first_frame->second) });
        }
        m_session.first_frames.clear();
        webcam_segments = std::exchange(m_session.webcam_segments, {});
        width = m_session.width;
        height = m_session.height;
        session_dir = std::exchange(m_session.session_dir, std::nullopt).value_or(std::filesystem::path());
        session_lock = std::move(m_session.session_lock);
        work_folder_entry = std::exchange(m_session.work_folder_entry, std::nullopt);
        if (m_session.input_poller) {
            samples = stop_input_poller(std::move(*m_session.input_poller));
            m_session.input_poller.reset();
        }
        system_audio = std::exchange(m_session.system_audio, std::nullopt);
        mic_audio = std::exchange(m_session.mic_audio, std::nullopt);
        nocursor = m_session.settings ? m_session.settings->capture.smooth_cursor : false;
        m_session.settings.reset();
    }

    std::this_thread::sleep_for(audio_settle_time);

    std::vector<CapturedSound> sounds;
    for (auto* capture : { &system_audio, &mic_audio }) {
        if (!*capture)
            continue;
        if (auto sound = finish_audio_capture(std::move(**capture)))
            sounds.push_back(std::move(*sound));
        capture->reset();
    }
    auto const wav_paths = sounds_in_step_with_picture(sounds, segment_starts);

    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error)
        return AppError::io(error.value());
    auto const recording = unused_stamped_path(output_dir, "vimlo-", local_time_stamp(), ".mp4");

    // A work folder carried off with its output folder (renamed meanwhile) is not where the
    // session's files are named: that is said as it is, and a later start makes the recording.
    if (work_folder_entry && work_folder_entry->folder_has_moved())
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory));
    // A stop that fails keeps the work folder with everything the session wrote.
    auto const facts = VIMLO_TRY(assemble_recording(screen_segments, webcam_segments, wav_paths, session_dir, recording));
    remove_folder(session_dir);
    if (work_folder_entry)
        work_folder_entry->drop();
    if (samples)
        write_cursor_data(recording, width, height, nocursor, samples->points, samples->clicks, samples->keys);

    return FinishedRecording {
        .path = recording,
        // The file's own length: frames a busy machine did not grab, or a capture child that
        // died early, make it shorter than the time the session ran.
        .duration_ms = whole_milliseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(facts.duration_seconds))),
        .width = width,
        .height = height,
        .size_bytes = size_or_zero(recording),
    };
}

void Recorder::cancel()
{
    std::optional<WorkFolderEntry> work_folder_entry; // goes with the folder
    std::optional<std::filesystem::path> session_dir;
    platform::FileDescriptor folder_lock; // given up once the folder is gone
    {
        std::lock_guard lock(m_mutex);
        stop_ffmpeg(m_session.screen_capture);
        stop_ffmpeg(m_session.webcam_capture);
        stop_audio_dropping_file(m_session.system_audio);
        stop_audio_dropping_file(m_session.mic_audio);
        if (m_session.input_poller) {
            (void)stop_input_poller(std::move(*m_session.input_poller));
            m_session.input_poller.reset();
        }
        session_dir = std::exchange(m_session.session_dir, std::nullopt);
        folder_lock = std::move(m_session.session_lock);
        work_folder_entry = std::exchange(m_session.work_folder_entry, std::nullopt);
        m_session.screen_segments.clear();
        m_session.first_frames.clear();
        m_session.webcam_segments.clear();
        m_session.settings.reset();
        m_session.segment_started.reset();
        m_session.active_time = {};
    }
    if (session_dir)
        remove_folder(*session_dir);
}

} // namespace vimlo

namespace vimlo {

void cancel_session(Recorder& recorder)
{
    recorder.cancel();
}

} // namespace vimlo
