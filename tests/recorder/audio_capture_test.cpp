#include "recorder/audio_capture.h"
#include "recorder/sound_journal.h"

#include "platform/fake/fake_audio.h"
#include "support/child_process.h"
#include "support/pulse_test_sink.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <thread>

using namespace vimlo;
using namespace std::chrono_literals;
using platform::AudioDirection;
using vimlo::test::file_bytes;
using vimlo::test::onset_seconds;
using vimlo::test::u32_at;
using vimlo::test::program_output;
using vimlo::test::run_program;
using vimlo::test::sox_stats;
using vimlo::test::TempDir;

namespace {

// Duration of the sound in a WAV this capture wrote, from its data size.
double wav_seconds(std::vector<std::uint8_t> const& wav, std::uint32_t bytes_per_second)
{
    return double(wav.size() - 44) / bytes_per_second;
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class PulseLoopback : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs the sound server of scripts/with-services";
        ASSERT_TRUE(m_sink.loaded());
    }

    void play_tone(double seconds) { m_sink.play_tone(seconds, m_folder.path()); }
    std::filesystem::path wav_path() const { return m_folder.path() / "system.wav"; }

    TempDir m_folder;
    vimlo::test::FloatTestSink m_sink;
};

TEST_F(PulseLoopback, RecordsThePlayedToneWithTheSourceFormat)
{
    auto started = std::chrono::steady_clock::now();
    auto capture = start_audio_capture(AudioDirection::Loopback, wav_path());
    ASSERT_TRUE(capture);
    play_tone(3);
    auto path = stop_audio_capture(std::move(*capture));
    double active = seconds_since(started);
    ASSERT_EQ(path, wav_path());

    auto wav = file_bytes(*path);
    ASSERT_GT(wav.size(), 44u);
    // The stereo float header, with the final sizes written back at the stop.
    EXPECT_EQ(std::vector(wav.begin() + 20, wav.begin() + 36),
        (std::vector<std::uint8_t> { 3, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xDC, 0x05, 0, 8, 0, 32, 0 }));
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    EXPECT_NEAR(wav_seconds(wav, 384000), active, 0.4); // the source may deliver late under load; that lateness is kept

    double onset = onset_seconds(wav);
    ASSERT_GE(onset, 0);
    auto tone = sox_stats(*path, onset + 0.2, 2.0);
    ASSERT_TRUE(tone);
    EXPECT_GT(tone->rms_amplitude, 0.1);
    EXPECT_NEAR(tone->rough_frequency_hz, 440, 10);
}

TEST_F(PulseLoopback, SilenceStillFollowsTheActiveTime)
{
    auto started = std::chrono::steady_clock::now();
    auto capture = start_audio_capture(AudioDirection::Loopback, wav_path());
    ASSERT_TRUE(capture);
    std::this_thread::sleep_for(1500ms);
    auto path = stop_audio_capture(std::move(*capture));
    double active = seconds_since(started);
    ASSERT_EQ(path, wav_path());

    auto wav = file_bytes(*path);
    EXPECT_NEAR(wav_seconds(wav, 384000), active, 0.4); // the source may deliver late under load; that lateness is kept
    auto stats = sox_stats(*path);
    ASSERT_TRUE(stats);
    EXPECT_LT(stats->maximum_amplitude, 1e-3);
}

TEST_F(PulseLoopback, APauseIsAbsentAndWhatPlaysDuringItIsDropped)
{
    auto started = std::chrono::steady_clock::now();
    auto capture = start_audio_capture(AudioDirection::Loopback, wav_path());
    ASSERT_TRUE(capture);
    std::this_thread::sleep_for(1s);
    capture->set_paused(true);
    auto paused_at = std::chrono::steady_clock::now();
    play_tone(0.6);
    std::this_thread::sleep_until(paused_at + 1s);
    double paused = seconds_since(paused_at);
    capture->set_paused(false);
    std::this_thread::sleep_for(1s);
    auto path = stop_audio_capture(std::move(*capture));
    double active = seconds_since(started) - paused;
    ASSERT_EQ(path, wav_path());

    auto wav = file_bytes(*path);
    EXPECT_NEAR(wav_seconds(wav, 384000), active, 0.4); // the source may deliver late under load; that lateness is kept
    auto stats = sox_stats(*path);
    ASSERT_TRUE(stats);
    EXPECT_LT(stats->maximum_amplitude, 1e-3);
}

TEST_F(PulseLoopback, AStopBeforeTheFirstTickLeavesNoFile)
{
    auto capture = start_audio_capture(AudioDirection::Loopback, wav_path());
    ASSERT_TRUE(capture);
    EXPECT_EQ(stop_audio_capture(std::move(*capture)), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(wav_path()));
}

TEST(PulseMicrophone, IsTheDefaultInputButNeverAMonitor)
{
    if (!std::getenv("PULSE_SERVER"))
        GTEST_SKIP() << "needs the sound server of scripts/with-services";
    TempDir folder;
    // The test server's default input is the null output's monitor, as on a machine
    // without a microphone.
    EXPECT_FALSE(start_audio_capture(AudioDirection::Microphone, folder.path() / "mic.wav"));

    auto module = program_output({ "pactl", "load-module", "module-null-source", "source_name=vimlo_test_mic" });
    ASSERT_FALSE(module.empty());
    module.pop_back();
    auto previous = program_output({ "pactl", "get-default-source" });
    previous.pop_back();
    ASSERT_EQ(run_program({ "pactl", "set-default-source", "vimlo_test_mic" }), 0);

    auto capture = start_audio_capture(AudioDirection::Microphone, folder.path() / "mic.wav");
    std::this_thread::sleep_for(500ms);
    std::optional<std::filesystem::path> path;
    if (capture)
        path = stop_audio_capture(std::move(*capture));

    (void)run_program({ "pactl", "set-default-source", previous });
    (void)run_program({ "pactl", "unload-module", module });
    EXPECT_EQ(path, folder.path() / "mic.wav");
}

TEST(AudioWithoutServer, GivesNoCapture)
{
    TempDir folder;
    char const* saved = std::getenv("PULSE_SERVER");
    std::string server = saved ? saved : "";
    setenv("PULSE_SERVER", ("unix:" + (folder.path() / "nobody").string()).c_str(), 1);
    auto capture = start_audio_capture(AudioDirection::Loopback, folder.path() / "system.wav");
    if (saved)
        setenv("PULSE_SERVER", server.c_str(), 1);
    else
        unsetenv("PULSE_SERVER");
    EXPECT_FALSE(capture);
}

// The source goes away in the middle (the sound server dies, the device is unplugged): what
// it delivered stays, and silence carries the file to the end of the active time.
TEST(AudioWithFaults, APacketCallFailingMidwayKeepsWhatCameAndGoesOnInSilence)
{
    TempDir folder;
    platform::FakeAudio audio;
    audio.packets_before_failure = 5;
    auto const started = std::chrono::steady_clock::now();
    auto capture = start_audio_capture(audio, AudioDirection::Microphone, folder.path() / "mic.wav");
    ASSERT_TRUE(capture);
    while (audio.packets_delivered < 5)
        std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(1s); // the next ticks meet the failure
    auto const path = stop_audio_capture(std::move(*capture));
    double const active = seconds_since(started);

    ASSERT_EQ(path, folder.path() / "mic.wav");
    auto const wav = file_bytes(*path);
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44);
    EXPECT_EQ(u32_at(wav, 4), wav.size() - 8);
    std::size_t const delivered = 5 * 480 * 8;
    ASSERT_GT(wav.size(), 44 + delivered);
    EXPECT_TRUE(std::all_of(wav.begin() + 44, wav.begin() + 44 + delivered, [](auto byte) { return byte == 0x11; }));
    EXPECT_TRUE(std::all_of(wav.begin() + 44 + delivered, wav.end(), [](auto byte) { return byte == 0; }));
    EXPECT_NEAR(wav_seconds(wav, 384000), active, 0.1);
}

// A busy sound server hands out its sound late and in bursts. That sound belongs where it was
// played: no made-up silence between the bursts, and the file as long as the active time.
TEST(AudioWithFaults, LateSoundIsWrittenWhereItBelongsWithoutHolesOfSilence)
{
    TempDir folder;
    platform::FakeAudio audio;
    audio.late_bursts = 250ms;
    auto started = std::chrono::steady_clock::now();
    auto capture = start_audio_capture(audio, AudioDirection::Loopback, folder.path() / "system.wav");
    ASSERT_TRUE(capture);
    std::this_thread::sleep_for(2s);
    auto path = stop_audio_capture(std::move(*capture));
    double active = seconds_since(started);
    ASSERT_TRUE(path);

    auto wav = file_bytes(*path);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_NEAR(wav_seconds(wav, 384000), active, 0.1);
    // Up to two bursts at the end were never handed out and are silence; before them, sound only.
    std::size_t const sounding = std::size_t((active - 0.6) * 384000) / 8 * 8;
    ASSERT_LT(44 + sounding, wav.size());
    auto const first_silence = std::find(wav.begin() + 44, wav.begin() + 44 + sounding, std::uint8_t { 0 });
    EXPECT_EQ(first_silence, wav.begin() + 44 + sounding)
        << "silence at " << double(first_silence - wav.begin() - 44) / 384000 << " s of " << active << " s";
}

// Each stretch says where it begins in the file and when the sound there was captured: the
// moment its packets were taken, less the age the server gave them.
TEST(AudioStretches, EachStartIsPlacedAndDatedByThePacketsAge)
{
    using WallClock = std::chrono::system_clock;
    TempDir folder;
    platform::FakeAudio audio;
    audio.packet_age = 300ms;
    auto const started = WallClock::now();
    auto capture = start_audio_capture(audio, AudioDirection::Loopback, folder.path() / "system.wav");
    ASSERT_TRUE(capture);
    std::this_thread::sleep_for(600ms);
    capture->set_paused(true);
    std::this_thread::sleep_for(400ms);
    auto const resumed = WallClock::now();
    capture->set_paused(false);
    std::this_thread::sleep_for(600ms);
    auto const sound = finish_audio_capture(std::move(*capture));
    ASSERT_TRUE(sound);

    ASSERT_EQ(sound->stretches.size(), 2u);
    EXPECT_EQ(sound->stretches.at(0).frame, 0u);
    // The second begins where the first stretch's sound ends, filled at least to its active time.
    EXPECT_GE(double(sound->stretches.at(1).frame) / 48000, 0.55);
    auto const seconds_after = [](WallClock::time_point a, WallClock::time_point b) {
        return std::chrono::duration<double>(a - b).count();
    };
    for (auto const& [stretch, begun] : { std::pair { sound->stretches.at(0), started }, std::pair { sound->stretches.at(1), resumed } }) {
        ASSERT_TRUE(stretch.captured_at);
        EXPECT_NEAR(seconds_after(*stretch.captured_at, begun), -0.3, 0.1);
    }
    // The journal beside the file, which a recovery reads, holds the same stretches to the
    // microsecond it keeps.
    auto const journal = read_sound_journal(sound->wav);
    ASSERT_TRUE(journal);
    ASSERT_EQ(journal->size(), sound->stretches.size());
    for (std::size_t k = 0; k < journal->size(); ++k) {
        EXPECT_EQ(journal->at(k).frame, sound->stretches.at(k).frame);
        ASSERT_TRUE(journal->at(k).captured_at);
        EXPECT_LT(std::chrono::abs(*journal->at(k).captured_at - *sound->stretches.at(k).captured_at), 1us);
    }
}

TEST(AudioWithFaults, NoDeviceGivesNoCapture)
{
    TempDir folder;
    platform::FakeAudio audio;
    audio.has_device = false;
    EXPECT_FALSE(start_audio_capture(audio, AudioDirection::Loopback, folder.path() / "system.wav"));
}

}

namespace {

TEST(AudioDisposal, EndsTheWorkerAndLeavesTheFile)
{
    TempDir folder;
    platform::FakeAudio audio;
    auto capture = start_audio_capture(audio, AudioDirection::Loopback, folder.path() / "system.wav");
    ASSERT_TRUE(capture);
    while (audio.packets_delivered < 3)
        std::this_thread::sleep_for(10ms);
    drop_audio_capture(std::move(*capture));
    auto wav = file_bytes(folder.path() / "system.wav");
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(u32_at(wav, 40), wav.size() - 44); // finished like a stop: the sizes written back
}

}
