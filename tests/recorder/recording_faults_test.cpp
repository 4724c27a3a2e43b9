// Faults met while recording, on the real parts: the capture ffmpeg killed, the sound server
// killed, the output folder's disk full, many quick pauses. The recording keeps what was
// captured, and a failure is answered as a failure.

#include "library/recordings_list.h"
#include "recorder/recorder.h"
#include "recorder/recovery.h"
#include "recorder/work_folder_registry.h"
#include "support/background_process.h"
#include "support/capture_children.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string const no_video = "녹화된 영상이 없습니다. 캡처 소스를 확인하세요.";

template<typename T>
std::string error_text(Result<T> const& result)
{
    return result.is_error() ? result.error().text() : std::string("(no error)");
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

SessionSettings fullscreen_with_sound()
{
    return SessionSettings { .capture = CaptureSettings { .mode = "fullscreen" }, .system_audio = true };
}

// The recording's sound as a mono 48 kHz WAV beside it, for sox to measure.
fs::path sound_of(fs::path const& recording, fs::path const& folder)
{
    auto const wav = folder / "sound.wav";
    EXPECT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-i", recording.string(), "-map", "0:a", "-ac",
                  "1", "-ar", "48000", "-c:a", "pcm_f32le", wav.string() }),
        0);
    return wav;
}

class RecordingFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)test::test_home(); // the sessions' registry of work folders stays out of the real home
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }
    void TearDown() override { m_recorder.cancel(); }

    fs::path output() const { return m_folder.path() / "Vimlo"; }

    // The segment of stretch N of the one session in the output folder.
    fs::path segment(int index) const
    {
        auto const folders = test::session_folders(output());
        return folders.empty() ? fs::path() : folders[0] / fmt::format("seg-{:03}.mp4", index);
    }

    // The one capture child of the running stretch, killed as a crash would end it.
    void kill_the_capture()
    {
        auto const grabbers = test::screen_grabbers();
        ASSERT_EQ(grabbers.size(), 1u);
        ASSERT_EQ(::kill(grabbers[0], SIGKILL), 0);
    }

    test::TempDir m_folder;
    Recorder m_recorder;
};

struct KilledStretch {
    char const* what;
    int stretches_before; // ended by a pause before the stretch whose child is killed
};

class CaptureKilled : public RecordingFaults, public ::testing::WithParamInterface<KilledStretch> { };

// What every stretch wrote is in the recording, with its sound, and durationMs is the length
// of that file, not the time the session ran.
TEST_P(CaptureKilled, KeepsWhatEveryStretchWroteAndAnswersTheFilesLength)
{
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    ASSERT_TRUE(m_recorder.start(fullscreen_with_sound(), output()).is_ok());
    auto const started = Clock::now();
    for (int i = 0; i < GetParam().stretches_before; ++i) {
        std::this_thread::sleep_for(2s);
        ASSERT_TRUE(m_recorder.pause().is_ok());
        ASSERT_TRUE(m_recorder.resume().is_ok());
    }
    ASSERT_TRUE(test::wait_until_written(segment(GetParam().stretches_before), 2.0));
    kill_the_capture();
    std::this_thread::sleep_for(1500ms); // recorded by nobody
    auto made = m_recorder.stop(output());
    double const ran = seconds_since(started);

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    auto const probed = test::probe_media(made.value().path);
    ASSERT_TRUE(test::stream_of(probed, "video").is_object()) << probed.dump();
    EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    double const length = test::duration_of(probed);
    EXPECT_NEAR(double(made.value().duration_ms), length * 1000, 50);
    // The killed stretch keeps what it had written, and the stretches before it are whole.
    EXPECT_GE(length, 2.0);
    EXPECT_LT(length, ran - 1.0) << "the time after the kill holds no frames";
    EXPECT_TRUE(test::session_folders(output()).empty());
}

INSTANTIATE_TEST_SUITE_P(Stretches, CaptureKilled,
    ::testing::Values(KilledStretch { "first_stretch", 0 }, KilledStretch { "second_stretch", 1 }),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(RecordingFaults, NothingPlayableAnswersNoVideoAndKeepsTheWorkFolder)
{
    ASSERT_TRUE(m_recorder.start(fullscreen_with_sound(), output()).is_ok());
    kill_the_capture(); // before its first fragment
    std::this_thread::sleep_for(500ms);

    auto made = m_recorder.stop(output());

    EXPECT_EQ(error_text(made), no_video);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "system.wav"));
    EXPECT_TRUE(list_recordings_in(output()).empty());
}

// Many quick pauses: each stretch loses its first moments while ffmpeg starts, so the time
// the session ran is well above the file's length; the answer is the file's.
TEST_F(RecordingFaults, ManyQuickPausesAnswerTheFilesLength)
{
    ASSERT_TRUE(m_recorder.start(SessionSettings { .capture = CaptureSettings { .mode = "fullscreen" } }, output()).is_ok());
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(m_recorder.pause().is_ok());
        ASSERT_TRUE(m_recorder.resume().is_ok());
    }
    ASSERT_TRUE(test::wait_until_written(segment(20), 1.0)); // a last stretch that holds frames
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    double const length = test::duration_of(test::probe_media(made.value().path));
    EXPECT_GT(length, 0.0);
    EXPECT_NEAR(double(made.value().duration_ms), length * 1000, 50);
}

// A sound server of the test's own, which it can kill without harming the shared one; the
// capture connects to it through PULSE_SERVER while the object lives.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(fs::path const& folder)
        : m_socket((fs::create_directories(folder / "home"), folder / "native"))
        , m_previous(std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "")
        // Off the session bus, whose PulseAudio name the shared server holds.
        , m_daemon({ "env", "HOME=" + (folder / "home").string(),
              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (folder / "no-bus").string(), "pulseaudio", "--daemonize=no", "--exit-idle-time=-1",
              "-n", "--disallow-exit", "--use-pid-file=no", "--system=false",
              "--load=module-null-sink sink_name=vimlo_private_sink",
              "--load=module-native-protocol-unix socket=" + m_socket.string() })
    {
        auto const deadline = Clock::now() + 20s;
        while (!answers() && Clock::now() < deadline)
            std::this_thread::sleep_for(100ms);
        ::setenv("PULSE_SERVER", server().c_str(), 1);
    }
    ~PrivateSoundServer()
    {
        if (m_previous.empty())
            ::unsetenv("PULSE_SERVER");
        else
            ::setenv("PULSE_SERVER", m_previous.c_str(), 1);
    }

    std::string server() const { return "unix:" + m_socket.string(); }
    bool answers() const { return test::run_program({ "pactl", "-s", server(), "info" }) == 0; }
    // At once, as a crash would end it; the object still collects it.
    void kill() { ::kill(m_daemon.pid(), SIGKILL); }

private:
    fs::path m_socket;
    std::string m_previous;
    test::BackgroundProcess m_daemon;
};

TEST_F(RecordingFaults, TheSoundServerGoingAwayKeepsTheSoundItGave)
{
    PrivateSoundServer server(m_folder.path() / "pulse");
    ASSERT_TRUE(server.answers());
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-server", server.server(), "-device", "vimlo_private_sink",
        "vimlo-tone" });
    std::this_thread::sleep_for(500ms);

    ASSERT_TRUE(m_recorder.start(fullscreen_with_sound(), output()).is_ok());
    ASSERT_TRUE(test::wait_until_written(segment(0), 2.0));
    server.kill();
    ASSERT_TRUE(test::wait_until_written(segment(0), 4.0));
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    auto const probed = test::probe_media(made.value().path);
    ASSERT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" }) << probed.dump();
    EXPECT_GE(test::duration_of(probed), 4.0);
    auto const played = test::sox_stats(sound_of(made.value().path, m_folder.path()));
    ASSERT_TRUE(played);
    EXPECT_GT(played->maximum_amplitude, 0.1) << "the tone played before the server went away";
}

// The output folder on a disk that fills up while recording.
class FullDisk : public RecordingFaults {
protected:
    void SetUp() override
    {
        RecordingFaults::SetUp();
        if (IsSkipped())
            return;
        fs::create_directories(output());
        if (::mount("tmpfs", output().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m") != 0)
            GTEST_SKIP() << "cannot mount a small disk here: " << std::strerror(errno);
        m_mounted = true;
    }
    void TearDown() override
    {
        RecordingFaults::TearDown();
        if (m_mounted)
            ::umount2(output().c_str(), MNT_DETACH);
    }

    // Takes every block the disk has left.
    void fill_the_disk()
    {
        int const fd = ::open((output() / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::string const block(64 * 1024, 'x');
        while (::write(fd, block.data(), block.size()) > 0) { }
        while (::write(fd, block.data(), 1) > 0) { }
        ::close(fd);
    }

    bool m_mounted { false };
};

TEST_F(FullDisk, AStopThatCannotWriteTheRecordingSaysSoAndKeepsTheWorkFolder)
{
    ASSERT_TRUE(m_recorder.start(fullscreen_with_sound(), output()).is_ok());
    ASSERT_TRUE(test::wait_until_written(segment(0), 1.0));
    fill_the_disk();
    std::this_thread::sleep_for(1s);

    auto made = m_recorder.stop(output());

    EXPECT_EQ(error_text(made), "No space left on device (os error 28)");
    EXPECT_TRUE(list_recordings_in(output()).empty()) << "no unreadable file in the library";
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_TRUE(fs::exists(folders[0] / "seg-000.mp4"));

    // With room again, the next start makes the recording from the folder that stayed.
    fs::remove(output() / "filler");
    auto const recovered = recover_abandoned_sessions({ [&] { return output(); }, work_folder_registry_dir() });
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_TRUE(test::stream_of(test::probe_media(recovered[0]), "video").is_object());
    EXPECT_GT(test::duration_of(test::probe_media(recovered[0])), 0.5);
    EXPECT_TRUE(test::session_folders(output()).empty());
}

} // namespace
} // namespace vimlo
