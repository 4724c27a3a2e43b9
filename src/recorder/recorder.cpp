#include "recorder/recorder.h"

#include "enumerate/monitors.h"
#include "enumerate/windows.h"
#include "ffmpeg/assemble.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/quiet_run.h"
#include "lib/stamped_path.h"
#include "platform/file_facts.h"
#include "platform/platform.h"
#include "recorder/screen_capture.h"
#include "recorder/session_folder.h"
#include "recorder/sound_alignment.h"
#include "recorder/take_placing.h"
#include "recorder/take_work_folder.h"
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

// Everything of a session that its finish needs, out of the Recorder's reach: its children
// have been stopped, and the session it came from is idle.
struct TakenSession {
    std::vector<std::filesystem::path> screen_segments;
    std::vector<ScreenSegmentStart> segment_starts;
    std::vector<std::filesystem::path> webcam_segments;
    std::filesystem::path session_dir;
    platform::FileDescriptor session_lock; // given up as the finish ends, whatever it met
    std::optional<WorkFolderEntry> work_folder_entry; // kept for a later start when the finish fails
    std::optional<InputSamples> samples;
    std::optional<AudioCapture> system_audio;
    std::optional<AudioCapture> mic_audio;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool nocursor = false;
};

namespace {

// The session's work folder, opened once for its stop: the folder that holds the session's own
// lock file, so that a link or another folder put under its name is never taken for it.
Result<WorkFolder> open_session_work_folder(TakenSession const& taken)
{
    auto work = VIMLO_TRY(open_work_folder(taken.session_dir));
    if (!work)
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory));
    auto const lock = VIMLO_TRY(work->folder.identity_of("session.lock"));
    auto const held = platform::file_identity(taken.session_lock);
    if (!lock || held.is_error() || *lock != held.value())
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory));
    return std::move(*work);
}

// The stop's work after the lock: the sound ends, the recording is made in the work folder
// and moved into `output_dir` under a name of its own, its side files are put beside it and
// the work folder goes. A failure before the recording is placed keeps the work folder with
// everything the session wrote; one of a side file keeps what that side file is made of, for
// a later start, and is answered although the recording is saved.
Result<FinishedRecording> finish_taken_session(TakenSession taken, std::filesystem::path const& output_dir)
{
    std::this_thread::sleep_for(audio_settle_time);

    std::vector<CapturedSound> sounds;
    for (auto* capture : { &taken.system_audio, &taken.mic_audio }) {
        if (!*capture)
            continue;
        if (auto sound = finish_audio_capture(std::move(**capture)))
            sounds.push_back(std::move(*sound));
        capture->reset();
    }
    if (child_run_deadline_passed())
        return deadline_passed_error();

    std::error_code error;
    std::filesystem::create_directories(output_dir, error);
    if (error)
        return AppError::io(error.value());
    auto const wanted = output_dir / fmt::format("vimlo-{}.mp4", local_time_stamp());

    // A work folder carried off with its output folder (renamed meanwhile) is not where the
    // session's files are named: that is said as it is, and a later start makes the recording.
    if (taken.work_folder_entry && taken.work_folder_entry->folder_has_moved())
        return AppError::io(static_cast<int>(std::errc::no_such_file_or_directory));
    // From here on every file of the work folder is reached through the folder opened now, by
    // the ffmpeg runs too: the folder renamed away and a link put under its name changes
    // nothing of where they read and write.
    auto const work = VIMLO_TRY(open_session_work_folder(taken));
    auto const held = [&work](std::filesystem::path const& file) { return work.folder.held_path(file.filename().string()); };
    std::vector<std::filesystem::path> screen_segments;
    std::vector<ScreenSegmentStart> segment_starts;
    std::vector<std::filesystem::path> webcam_segments;
    for (auto const& segment : taken.screen_segments)
        screen_segments.push_back(held(segment));
    for (auto const& start : taken.segment_starts)
        segment_starts.push_back({ held(start.segment), start.first_frame_at });
    for (auto const& segment : taken.webcam_segments)
        webcam_segments.push_back(held(segment));
    for (auto& sound : sounds)
        sound.wav = held(sound.wav);
    auto const wav_paths = sounds_in_step_with_picture(sounds, segment_starts);

    std::optional<CursorTrack> track;
    if (taken.samples)
        track = CursorTrack { taken.width, taken.height, taken.nocursor, std::move(*taken.samples) };
    auto placed = VIMLO_TRY(place_stopped_take({ screen_segments, webcam_segments, wav_paths }, work, wanted, track));
    VIMLO_TRY(std::move(placed.side_files));
    // A work folder left with a file it could not remove is found again by a later start, which
    // only removes the rest.
    if (taken.work_folder_entry && placed.work_folder_gone)
        taken.work_folder_entry->drop();

    return FinishedRecording {
        .path = placed.path,
        // The file's own length: frames a busy machine did not grab, or a capture child that
        // died early, make it shorter than the time the session ran.
        .duration_ms = whole_milliseconds(std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(placed.facts.duration_seconds))),
        .width = taken.width,
        .height = taken.height,
        .size_bytes = size_or_zero(placed.path),
    };
}

} // namespace

TakenSession Recorder::take_session()
{
    TakenSession taken;
    taken.screen_segments = std::exchange(m_session.screen_segments, {});
    for (auto const& segment : taken.screen_segments) {
        auto const first_frame = m_session.first_frames.find(segment);
        taken.segment_starts.push_back({ segment,
            first_frame == m_session.first_frames.end() ? std::nullopt : std::optional(first_frame->second) });
    }
    m_session.first_frames.clear();
    taken.webcam_segments = std::exchange(m_session.webcam_segments, {});
    taken.width = m_session.width;
    taken.height = m_session.height;
    taken.session_dir = std::exchange(m_session.session_dir, std::nullopt).value_or(std::filesystem::path());
    taken.session_lock = std::move(m_session.session_lock);
    taken.work_folder_entry = std::exchange(m_session.work_folder_entry, std::nullopt);
    if (m_session.input_poller) {
        taken.samples = stop_input_poller(std::move(*m_session.input_poller));
        m_session.input_poller.reset();
    }
    taken.system_audio = std::exchange(m_session.system_audio, std::nullopt);
    taken.mic_audio = std::exchange(m_session.mic_audio, std::nullopt);
    taken.nocursor = m_session.settings ? m_session.settings->capture.smooth_cursor : false;
    m_session.settings.reset();
    m_session.segment_started.reset();
    return taken;
}

Result<void> Recorder::start(SessionSettings const& settings, std::filesystem::path const& output_dir)
{
    std::lock_guard lock(m_mutex);
    if (m_session.screen_capture)
        return AppError::already_recording();
    if (m_session.settings) {
        // A paused take is finished as a recording of its own before the new take's capture
        // and clocks start, so that the start still answers once the new capture runs. A
        // start that the settings refuse (no region, one too small, no window) leaves it paused.
        VIMLO_TRY(capture_target(settings.capture, platform::system_platform().display));
        // A failure keeps what the paused take needs for a later start; the new take does not
        // begin over a take that was not saved as it should have been.
        auto finished = finish_taken_session(take_session(), output_dir);
        if (finished.is_error())
            return AppError::message(fmt::format("일시 정지한 녹화를 마무리하지 못했습니다: {}", finished.error().text()));
    }
    // The encoder's choice can take seconds the first time: made before any capture starts,
    // it cannot put the sound ahead of the picture.
    (void)h264_encoder();

    auto folder = VIMLO_TRY(create_session_folder(output_dir, local_time_stamp()));
    auto const session_dir = folder.path;
    // Found again by a later start wherever the output folder goes, unless the stop drops it.
    auto work_folder_entry = register_work_folder(session_dir);

    // The audio runs before the screen child so that no sound of the first frames is lost.
    std::optional<AudioCapture> system_audio;
    if (settings.system_audio)
        system_audio = start_audio_capture(platform::AudioDirection::Loopback, session_dir / "system.wav");
    std::optional<AudioCapture> mic_audio;
    if (settings.mic_enabled)
        mic_audio = start_audio_capture(platform::AudioDirection::Microphone, session_dir / "mic.wav");

    auto screen = start_screen_segment(settings.capture, session_dir, 0);
    if (screen.is_error()) {
        // Nothing was recorded: the sound of the moments before the failure, the capture's log
        // and the folder go with their entry, so that no later start has them to read.
        stop_audio_dropping_file(system_audio);
        stop_audio_dropping_file(mic_audio);
        remove_folder(session_dir);
        if (work_folder_entry)
            work_folder_entry->drop();
        return screen.release_error();
    }
    auto webcam = start_webcam_segment(settings.capture, session_dir, 0);

    // The size and corner of what the first segment grabs: the size of the file's frames,
    // and the corner that the sampled positions are measured from.
    auto const area = screen.value().area.value_or(ScreenRect {});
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
    m_session.system_audio = std::move(system_audio);
    m_session.mic_audio = std::move(mic_audio);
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
    std::optional<TakenSession> taken;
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
        taken = take_session();
    }
    return finish_taken_session(std::move(*taken), output_dir);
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

void finish_session_on_exit(Recorder& recorder, std::filesystem::path const& output_dir, std::chrono::milliseconds bound)
{
    ChildRunDeadline const deadline(std::chrono::steady_clock::now() + bound);
    (void)recorder.stop(output_dir); // an idle recorder answers NotRecording; a failure keeps the work folder
}

} // namespace vimlo
