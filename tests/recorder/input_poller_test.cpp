#include "recorder/input_poller.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using namespace vimlo;
using namespace std::chrono_literals;

namespace {

// Real input through the X server's test extension. Every press is held for a few ticks:
// the sampler looks at the keyboard every 20 ms, and a shorter tap may fall between two.
void xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_EQ(vimlo::test::run_program(arguments), 0);
}

void tap(std::string const& keys)
{
    xdotool({ "keydown", keys, "sleep", "0.2", "keyup", keys, "sleep", "0.1" });
}

std::vector<std::string> labels(std::vector<KeyPress> const& keys)
{
    std::vector<std::string> result;
    for (auto const& key : keys)
        result.push_back(key.label);
    return result;
}

class RealInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the X server of scripts/with-services";
        xdotool({ "mousemove", "600", "400" });
    }
};

TEST_F(RealInput, MovesAndClicksArePositionsFromTheCaptureOrigin)
{
    auto poller = start_input_poller(100, 50);
    std::this_thread::sleep_for(100ms);
    xdotool({ "mousemove", "300", "200", "sleep", "0.1" });
    xdotool({ "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.1" });
    xdotool({ "mousemove", "40", "20", "sleep", "0.1" });
    auto samples = stop_input_poller(std::move(poller));

    ASSERT_FALSE(samples.points.empty());
    EXPECT_EQ(samples.points.front().x, 500);
    EXPECT_EQ(samples.points.front().y, 350);
    EXPECT_EQ(samples.points.back().x, -60); // left of the captured area
    EXPECT_EQ(samples.points.back().y, -30);
    ASSERT_EQ(samples.clicks.size(), 1u);
    EXPECT_EQ(samples.clicks[0].x, 200);
    EXPECT_EQ(samples.clicks[0].y, 150);
    // The click shares its tick's time and position.
    EXPECT_NE(std::find(samples.points.begin(), samples.points.end(), samples.clicks[0]), samples.points.end());
    EXPECT_TRUE(std::is_sorted(samples.points.begin(), samples.points.end(),
        [](auto const& a, auto const& b) { return a.t < b.t; }));
}

TEST_F(RealInput, KeysGiveTheirCaptionsOnceWhenTheyGoDown)
{
    auto poller = start_input_poller(0, 0);
    std::this_thread::sleep_for(100ms);
    tap("ctrl+c");
    tap("a");
    xdotool({ "keydown", "F5", "sleep", "1", "keyup", "F5", "sleep", "0.1" });
    tap("shift+Tab");
    auto samples = stop_input_poller(std::move(poller));

    EXPECT_EQ(labels(samples.keys), (std::vector<std::string> { "Ctrl+C", "F5", "Tab" }));
    EXPECT_TRUE(samples.clicks.empty());
}

TEST_F(RealInput, APauseStopsTheClockAndWhatHappensInItCountsOnlyIfStillDownAfter)
{
    auto poller = start_input_poller(0, 0);
    std::this_thread::sleep_for(200ms);
    poller.pause();
    std::this_thread::sleep_for(100ms); // the sampler's tick in flight ends
    // A click wholly inside the pause is lost; keys and a button still down at the
    // resume are pressed at its first tick, in ascending code order and at one time.
    xdotool({ "mousedown", "1", "sleep", "0.1", "mouseup", "1" });
    xdotool({ "keydown", "Escape", "keydown", "Tab", "sleep", "0.6" });
    poller.resume();
    std::this_thread::sleep_for(200ms);
    xdotool({ "keyup", "Escape", "keyup", "Tab", "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.1" });
    poller.pause();
    xdotool({ "mousedown", "1", "sleep", "0.3" });
    poller.resume();
    std::this_thread::sleep_for(100ms);
    xdotool({ "mouseup", "1" });
    auto samples = stop_input_poller(std::move(poller));

    ASSERT_EQ(labels(samples.keys), (std::vector<std::string> { "Tab", "Esc" }));
    EXPECT_EQ(samples.keys[0].t, samples.keys[1].t);
    // About 0.2 s of active time had passed, not the 0.9 s of the wall clock.
    EXPECT_LT(samples.keys[0].t, 0.5);
    ASSERT_EQ(samples.clicks.size(), 2u); // one after the first resume, one held into the second
    EXPECT_GT(samples.clicks[0].t, samples.keys[0].t);
}

// A program that dies in the middle of a take keeps its cursor track up to the last second.
TEST_F(RealInput, TheTrackReachesTheJournalWithinASecondAndWhollyAtTheStop)
{
    vimlo::test::TempDir folder;
    auto poller = start_input_poller(100, 50, CursorJournalWriter::start(folder.path(), { 800, 600, true }));
    xdotool({ "mousemove", "300", "200", "sleep", "0.1" });
    xdotool({ "mousedown", "1", "sleep", "0.2", "mouseup", "1", "sleep", "0.1" });
    tap("ctrl+c");
    std::this_thread::sleep_for(1500ms);

    auto const taking = read_cursor_journal(folder.path());
    ASSERT_TRUE(taking);
    ASSERT_FALSE(taking->samples.points.empty());
    auto const written_up_to = taking->samples.points.back().t;
    auto samples = stop_input_poller(std::move(poller));
    EXPECT_GT(written_up_to, samples.points.back().t - 1.0) << "at most a second behind the sampler";
    EXPECT_EQ(taking->samples.clicks.size(), 1u);
    EXPECT_EQ(labels(taking->samples.keys), (std::vector<std::string> { "Ctrl+C" }));

    auto const stopped = read_cursor_journal(folder.path());
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->header, (CursorJournalHeader { 800, 600, true }));
    EXPECT_EQ(stopped->samples, samples);
}

}
