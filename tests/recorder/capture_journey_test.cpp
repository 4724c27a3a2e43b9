// Sound and input of one recording together, on the real sound server and X server: what
// ends up in system.wav and in the cursor side file.

#include "recorder/audio_capture.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/input_poller.h"

#include "support/child_process.h"
#include "support/pulse_test_sink.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vimlo;
using namespace std::chrono_literals;

namespace {

// A failed ASSERT here returns from this helper only; the calling test is marked failed but runs
// on.
void xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_EQ(vimlo::test::run_program(arguments), 0);
}

// Audio capture and input poller run side by side while a thread plays the tone and xdotool acts
// out the script. Both are stopped before their results are written and checked.
TEST(CaptureJourney, ThreeSecondsOfToneAndScriptedInput)
{
    if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
        GTEST_SKIP() << "needs the services of scripts/with-services";
    vimlo::test::TempDir folder;
    vimlo::test::FloatTestSink sink;
    ASSERT_TRUE(sink.loaded());
    // Placed before the poller starts, so the first sample is known: 700 - 100 = 600 and 500 - 50
    // = 450.
    xdotool({ "mousemove", "700", "500" });

    // A capture of the area whose top-left corner is at 100, 50.
    auto started = std::chrono::steady_clock::now();
    auto audio = start_audio_capture(platform::AudioDirection::Loopback, folder.path() / "system.wav");
    ASSERT_TRUE(audio);
    auto poller = start_input_poller(100, 50);
    // The tone plays on its own thread because the input script has to run during it.
    std::thread player([&] { sink.play_tone(3, folder.path()); });

    xdotool({ "sleep", "0.2", "mousemove", "400", "300", "sleep", "0.2" });
    xdotool({ "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.1" });
    xdotool({ "keydown", "ctrl+c", "sleep", "0.2", "keyup", "ctrl+c", "sleep", "0.1" });
    // A plain letter without a modifier must not show up among the recorded keys, so only two are
    // expected below.
    xdotool({ "keydown", "x", "sleep", "0.1", "keyup", "x", "sleep", "0.1" });
    // Held for a full second to show that a long press still gives one entry.
    xdotool({ "keydown", "F5", "sleep", "1", "keyup", "F5", "sleep", "0.1" });
    xdotool({ "mousemove", "50", "20", "sleep", "0.3" });
    // Joined before the captures stop, so the whole tone can reach the WAV and no thread is left
    // running.
    player.join();

    auto samples = stop_input_poller(std::move(poller));
    auto wav_path = stop_audio_capture(std::move(*audio));
    // Taken after both stops, which makes it an upper bound for the sample times.
    double active = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    auto recording = folder.path() / "vimlo-test.mp4";
    ASSERT_TRUE(write_cursor_data(recording, 1280, 720, true, samples.points, samples.clicks, samples.keys).is_ok());

    // The WAV: the source's float format, as long as the capture ran, the tone in it.
    ASSERT_EQ(wav_path, folder.path() / "system.wav");
    auto wav = vimlo::test::file_bytes(*wav_path);
    ASSERT_GT(wav.size(), 44u);
    EXPECT_EQ(std::vector(wav.begin(), wav.begin() + 4), (std::vector<std::uint8_t> { 'R', 'I', 'F', 'F' }));
    // Little-endian format fields: 3 for float samples, 2 channels, 0xBB80 = 48000 Hz, 0x05DC00 =
    // 384000 bytes a second, 8 bytes a frame, 32 bits a sample.
    EXPECT_EQ(std::vector(wav.begin() + 20, wav.begin() + 36),
        (std::vector<std::uint8_t> { 3, 0, 2, 0, 0x80, 0xBB, 0, 0, 0x00, 0xDC, 0x05, 0, 8, 0, 32, 0 }));
    // The data length in the header must match the real size, so it has to be filled in once the
    // capture ends.
    EXPECT_EQ(vimlo::test::u32_at(wav, 40), wav.size() - 44);
    EXPECT_NEAR(double(wav.size() - 44) / 384000, active, 0.4); // the source may deliver late under load; that lateness is kept
    double onset = vimlo::test::onset_seconds(wav);
    ASSERT_GE(onset, 0);
    // Measures from 0.2 to 2.7 seconds into the 3-second tone, staying clear of its start and end.
    auto tone = vimlo::test::sox_stats(*wav_path, onset + 0.2, 2.5);
    ASSERT_TRUE(tone);
    EXPECT_NEAR(tone->rough_frequency_hz, 440, 10);
    EXPECT_GT(tone->rms_amplitude, 0.1);

    // The side file: compact, keys in byte order, what the script did.
    auto bytes = vimlo::test::file_bytes(folder.path() / "vimlo-test.mp4.cursor.json");
    std::string text(bytes.begin(), bytes.end());
    ASSERT_TRUE(text.starts_with(R"json({"clicks":[{"t":)json"));
    EXPECT_TRUE(text.ends_with(R"json(,"w":1280})json"));
    EXPECT_EQ(text.find_first_of(" \n"), std::string::npos);
    auto data = nlohmann::json::parse(text);
    std::vector<std::string> keys;
    for (auto const& entry : data.items())
        keys.push_back(entry.key());
    // The parser sorts object keys itself, so this shows which keys exist; the order in the file
    // is covered by the checks on the start and end of the text.
    EXPECT_EQ(keys, (std::vector<std::string> { "clicks", "h", "keys", "nocursor", "points", "w" }));
    EXPECT_EQ(data["h"], 720);
    EXPECT_EQ(data["nocursor"], true);

    ASSERT_EQ(data["clicks"].size(), 1u);
    EXPECT_EQ(data["clicks"][0]["x"], 300);
    EXPECT_EQ(data["clicks"][0]["y"], 250);
    ASSERT_EQ(data["keys"].size(), 2u);
    EXPECT_EQ(data["keys"][0]["label"], "Ctrl+C");
    EXPECT_EQ(data["keys"][1]["label"], "F5");
    EXPECT_LT(data["keys"][0]["t"].get<double>(), data["keys"][1]["t"].get<double>());

    auto const& points = data["points"];
    ASSERT_GT(points.size(), 50u);
    EXPECT_EQ(points.front()["x"], 600);
    EXPECT_EQ(points.front()["y"], 450);
    // The last move went to 50, 20, and positions outside the area are kept as negatives: 50 - 100
    // = -50 and 20 - 50 = -30.
    EXPECT_EQ(points.back()["x"], -50);
    EXPECT_EQ(points.back()["y"], -30);
    // Starts below zero so that a first sample at time 0 passes.
    double previous = -1;
    for (auto const& point : points) {
        EXPECT_GE(point["t"].get<double>(), previous);
        previous = point["t"].get<double>();
    }
    EXPECT_LT(previous, active);
}

}
