// Work folders that sessions left behind become recordings when the program next starts,
// driven through vimlo-invoke, which starts as the program does.

#include "recorder/recovery.h"
#include "recorder/wav_header.h"
#include "support/background_process.h"
#include "support/capture_children.h"
#include "support/child_process.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/file.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

nlohmann::json fullscreen_with_sound()
{
    auto settings = test::plain_session_settings("fullscreen");
    settings["systemAudio"] = true;
    return settings;
}

platform::AudioFormat const float_stereo { platform::SampleKind::Float, 2, 48000, 32, 8 };

// A WAV as the capture writes it, cut off before its end: the header written at its start
// still says it holds no samples. The samples are a 480 Hz square wave, then `torn` bytes.
void write_unfinished_wav(fs::path const& path, double seconds, std::size_t torn = 0)
{
    std::ofstream wav(path, std::ios::binary);
    auto const header = wav_header(float_stereo, 0);
    wav.write(reinterpret_cast<char const*>(header.data()), header.size());
    for (int i = 0; i < int(48000 * seconds); ++i) {
        float const loud = (i / 50) % 2 ? 0.5f : -0.5f;
        wav.write(reinterpret_cast<char const*>(&loud), 4);
        wav.write(reinterpret_cast<char const*>(&loud), 4);
    }
    wav << std::string(torn, '\x01');
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }
    fs::path registry() const { return m_home.path() / ".vimlo" / "sessions"; }
    RecoveryPlaces places() const
    {
        return { [this] { return output(); }, registry() };
    }

    static nlohmann::json ok(test::InvokeSession& session, std::string const& command,
        nlohmann::json const& args = nlohmann::json::object())
    {
        auto answer = session.call(command, args);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", nlohmann::json());
    }

    // A work folder as a session of an older build, or one that died before its sound files
    // were finished, leaves it: no lock file, WAV headers that still say "no samples".
    fs::path left_folder(std::string const& stamp)
    {
        auto const folder = output() / (".vimlo-session-" + stamp);
        fs::create_directories(folder);
        test::make_video(folder / "seg-000.mp4", 1.0);
        test::make_video(folder / "seg-001.mp4", 1.0);
        write_unfinished_wav(folder / "system.wav", 2.0);
        return folder;
    }

    test::TempDir m_home;
};

// The program killed in the middle of a recording: the next start makes the recording from
// what its children wrote, names it from the work folder's stamp and lists it.
TEST_F(Recovery, ARecordingOfAKilledProgramIsMadeAtTheNextStart)
{
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    std::string stamp;
    {
        test::InvokeSession killed(m_home.path());
        ok(killed, "start_recording", { { "settings", fullscreen_with_sound() } });
        auto const folders = test::session_folders(output());
        ASSERT_EQ(folders.size(), 1u);
        stamp = folders[0].filename().string().substr(std::string(".vimlo-session-").size());
        ASSERT_TRUE(test::wait_until_written(folders[0] / "seg-000.mp4", 2.0));
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    }

    test::InvokeSession next(m_home.path());
    auto const listed = ok(next, "list_recordings");

    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    fs::path const recording = listed[0]["path"].get<std::string>();
    EXPECT_EQ(recording, output() / ("vimlo-" + stamp + ".mp4"));
    auto const probed = test::probe_media(recording);
    ASSERT_TRUE(test::stream_of(probed, "video").is_object()) << probed.dump();
    EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    EXPECT_GE(test::duration_of(probed), 2.0) << "what was written before the kill";
    EXPECT_TRUE(test::index_before_media_data(recording));
    EXPECT_TRUE(test::session_folders(output()).empty());
}

// A second program on the same home starts while the first records: the first's work folder
// is left alone, and its stop makes its recording as usual.
TEST_F(Recovery, TheWorkFolderOfALiveSessionIsLeftAlone)
{
    test::InvokeSession recording(m_home.path());
    ok(recording, "start_recording", { { "settings", fullscreen_with_sound() } });
    std::this_thread::sleep_for(2s);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);

    {
        test::InvokeSession other(m_home.path());
        EXPECT_EQ(ok(other, "list_recordings"), nlohmann::json::array());
        EXPECT_EQ(test::session_folders(output()), folders);
    }
    EXPECT_EQ(recover_abandoned_sessions(places()), std::vector<fs::path> {});
    EXPECT_EQ(test::session_folders(output()), folders);

    auto const info = ok(recording, "stop_recording");
    ASSERT_TRUE(info.is_object()) << info.dump();
    EXPECT_GT(test::duration_of(test::probe_media(info["path"].get<std::string>())), 0.0);
    EXPECT_TRUE(test::session_folders(output()).empty());
}

// Folders without a lock file, as older builds leave them: one with segments and sound whose
// writer never finished its header, and one with nothing playable.
TEST_F(Recovery, AFolderWithSegmentsBecomesARecordingWithItsSoundAndOneWithoutIsRemoved)
{
    left_folder("20260101-120000");
    auto const junk = output() / ".vimlo-session-20260101-130000";
    fs::create_directories(junk);
    std::ofstream(junk / "seg-000.mp4") << std::string(5000, 'x');
    std::ofstream(junk / "system.wav") << std::string(100, '\0');
    std::ofstream(output() / "vimlo-20260101-120000.mp4") << "an earlier recording of that second";

    test::InvokeSession next(m_home.path());
    auto const listed = ok(next, "list_recordings");

    EXPECT_TRUE(test::session_folders(output()).empty());
    auto const recording = output() / "vimlo-20260101-120000-2.mp4";
    ASSERT_TRUE(fs::exists(recording));
    EXPECT_EQ(listed.size(), 2u) << listed.dump();
    auto const probed = test::probe_media(recording);
    EXPECT_NEAR(test::duration_of(probed), 2.0, 0.2);
    ASSERT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    auto const sound = m_home.path() / "sound.wav";
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-i", recording.string(), "-map", "0:a", "-ac", "1",
                  sound.string() }),
        0);
    auto const stats = test::sox_stats(sound, 0.5, 1.0);
    ASSERT_TRUE(stats);
    EXPECT_GT(stats->rms_amplitude, 0.2) << "the samples the header did not count";
}

TEST(WavSizes, AreSetToTheWholeFramesTheFileHolds)
{
    test::TempDir folder;
    auto const wav = folder.path() / "mic.wav";
    write_unfinished_wav(wav, 0.5, 3);

    ASSERT_TRUE(repair_wav_sizes(wav));
    auto const bytes = test::file_bytes(wav);
    std::uint32_t const data = 24000 * 8;
    EXPECT_EQ(test::u32_at(bytes, 40), data);
    EXPECT_EQ(test::u32_at(bytes, 4), 36 + data);

    std::ofstream(folder.path() / "not.wav") << std::string(100, 'x');
    EXPECT_FALSE(repair_wav_sizes(folder.path() / "not.wav"));
    EXPECT_FALSE(repair_wav_sizes(folder.path() / "absent.wav"));
}

} // namespace
} // namespace vimlo
