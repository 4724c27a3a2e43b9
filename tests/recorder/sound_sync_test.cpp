// Sound in step with the picture, and a file as long as the clock the page shows. A white
// window covers the screen at the instant a beep starts to play on the null sink; the
// recording made through vimlo-invoke (the real dispatcher, ffmpeg and PulseAudio capture)
// must put the beep where the flash is. The page's clock runs from each start's or resume's
// answer to the next pause or stop, so the file must last as long as those stretches.

#include "support/flash_and_beep.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/sync_offset.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A loaded machine moves the grabber's frames and the sound server's packets by tens of
// milliseconds; a recording that puts the sound a tenth of a second off is plainly wrong.
constexpr double offset_tolerance_ms = 100;
// The page's clock runs from an answer to a click; the file may differ by this much a stretch.
constexpr double clock_tolerance_per_stretch_s = 0.2;

// A region keeps the encoder's share of a busy machine small, so that the grabber keeps up;
// the flash covers the whole screen, and the sound's timing is the same for any area.
nlohmann::json sync_settings(unsigned fps)
{
    auto settings = test::plain_session_settings("region");
    settings["region"] = { { "x", 320 }, { "y", 180 }, { "width", 640 }, { "height", 360 } };
    settings["systemAudio"] = true;
    settings["fps"] = fps;
    return settings;
}

struct SyncCase {
    char const* name;
    unsigned fps;
    // One recording after another in the same process: the pause/resume pairs of each.
    std::vector<int> pauses_per_recording;
};

class SoundSync : public testing::TestWithParam<SyncCase> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
        ASSERT_TRUE(m_flash.ready());
    }

    nlohmann::json ok(std::string const& command, nlohmann::json const& args = nlohmann::json::object())
    {
        auto answer = m_invoke.call(command, args);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", nlohmann::json());
    }

    nlohmann::json settings() const { return sync_settings(GetParam().fps); }

    struct Recorded {
        fs::path path;
        double clock_s { 0 }; // what a clock started by the answers and stopped by the requests shows
        int stretches { 0 };
    };

    // Records with that many pause/resume pairs; the flash and the beep in the last stretch.
    Recorded record(int pauses)
    {
        Recorded recorded;
        auto const stretch = [&](Clock::time_point begun, Clock::time_point ended) {
            recorded.clock_s += std::chrono::duration<double>(ended - begun).count();
            ++recorded.stretches;
        };
        ok("start_recording", { { "settings", settings() } });
        auto begun = Clock::now();
        for (int i = 0; i < pauses; ++i) {
            std::this_thread::sleep_for(400ms);
            stretch(begun, Clock::now());
            ok("pause_recording");
            std::this_thread::sleep_for(300ms);
            ok("resume_recording");
            begun = Clock::now();
        }
        std::this_thread::sleep_for(800ms);
        m_flash.fire();
        std::this_thread::sleep_for(700ms);
        stretch(begun, Clock::now());
        auto const info = ok("stop_recording");
        m_flash.hide();
        recorded.path = info.value("path", "");
        return recorded;
    }

    test::TempDir m_home;
    test::FlashAndBeep m_flash;
    test::InvokeSession m_invoke { m_home.path() };
};

TEST_P(SoundSync, PutsTheBeepAtTheFlashAndLastsAsLongAsTheClock)
{
    int recording = 0;
    for (int pauses : GetParam().pauses_per_recording) {
        ++recording;
        SCOPED_TRACE(testing::Message() << "recording " << recording << " of the process, " << pauses << " pauses");
        auto const recorded = record(pauses);
        ASSERT_TRUE(fs::exists(recorded.path));

        auto const times = test::find_flash_and_beep(recorded.path);
        ASSERT_TRUE(times) << "no flash or no beep in " << recorded.path;
        EXPECT_LE(std::abs(times->offset_ms()), offset_tolerance_ms)
            << "the beep is " << times->offset_ms() << " ms after the flash";

        auto const probe = test::probe_media(recorded.path);
        double const video_s = std::stod(test::stream_of(probe, "video").value("duration", "0"));
        double const audio_s = std::stod(test::stream_of(probe, "audio").value("duration", "0"));
        EXPECT_NEAR(video_s, recorded.clock_s, clock_tolerance_per_stretch_s * recorded.stretches)
            << "the clock showed " << recorded.clock_s << " s";
        // Every stretch keeps its sound: none is lost to the joins.
        EXPECT_NEAR(audio_s, video_s, 0.1);
    }
}

struct KilledCase {
    char const* name;
    int pauses; // of a second each, before the stretch with the flash
    // The sound journal's lines of this stretch taken away after the kill, as a write lost on
    // a full disk leaves the journal.
    std::optional<int> lost_stretch = std::nullopt;
};

// The journal without the lines of stretch `lost`.
void lose_journal_lines(fs::path const& journal, int lost)
{
    std::ifstream in(journal);
    std::string kept;
    int removed = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.find("\"s\":" + std::to_string(lost) + ",") != std::string::npos
            || line.find("\"s\":" + std::to_string(lost) + "}") != std::string::npos)
            ++removed;
        else
            kept += line + "\n";
    }
    in.close();
    ASSERT_GT(removed, 0) << "no line of stretch " << lost << " in " << journal;
    std::ofstream(journal, std::ios::trunc) << kept;
}

class RecoveredSoundSync : public testing::TestWithParam<KilledCase> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
        ASSERT_TRUE(m_flash.ready());
    }

    test::TempDir m_home;
    test::FlashAndBeep m_flash;
};

// A take whose program was killed after the flash and the beep: the next start makes the
// recording from its work folder with the sound in step, as its stop would have made it.
TEST_P(RecoveredSoundSync, PutsTheBeepAtTheFlashAsTheStopWould)
{
    {
        test::InvokeSession killed(m_home.path());
        auto const ok = [&](std::string const& command, nlohmann::json const& args = nlohmann::json::object()) {
            auto const answer = killed.call(command, args);
            ASSERT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        };
        ok("start_recording", { { "settings", sync_settings(30) } });
        for (int i = 0; i < GetParam().pauses; ++i) {
            std::this_thread::sleep_for(1s);
            ok("pause_recording");
            std::this_thread::sleep_for(1s);
            ok("resume_recording");
        }
        std::this_thread::sleep_for(1s);
        m_flash.fire();
        std::this_thread::sleep_for(1500ms);
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    }
    m_flash.hide();
    if (GetParam().lost_stretch) {
        auto const folders = test::session_folders(m_home.path() / "Videos" / "Vimlo");
        ASSERT_EQ(folders.size(), 1u);
        lose_journal_lines(folders[0] / "system.stretches.jsonl", *GetParam().lost_stretch);
    }

    test::InvokeSession next(m_home.path());
    auto const placed = next.wait_for_event("vimlo://recovered");
    ASSERT_TRUE(placed) << "nothing was recovered";
    fs::path const recording = placed->get<std::string>();

    auto const times = test::find_flash_and_beep(recording);
    ASSERT_TRUE(times) << "no flash or no beep in " << recording;
    EXPECT_LE(std::abs(times->offset_ms()), offset_tolerance_ms) << "the beep is " << times->offset_ms() << " ms after the flash";
    auto const probe = test::probe_media(recording);
    double const video_s = std::stod(test::stream_of(probe, "video").value("duration", "0"));
    double const audio_s = std::stod(test::stream_of(probe, "audio").value("duration", "0"));
    EXPECT_NEAR(audio_s, video_s, 0.1) << "every stretch keeps its sound";
}

INSTANTIATE_TEST_SUITE_P(KilledTakes, RecoveredSoundSync,
    testing::Values(KilledCase { "without_a_pause", 0 }, KilledCase { "after_two_pauses", 2 },
        KilledCase { "after_two_pauses_the_middle_stretchs_journal_lines_lost", 2, 1 }),
    [](auto const& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Recordings, SoundSync,
    testing::Values(SyncCase { "first_second_and_paused_at_30_fps", 30, { 0, 0, 5 } },
        SyncCase { "first_at_60_fps", 60, { 0 } }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
