// The recording session on real parts: ffmpeg children grabbing the Xvfb screen and
// PulseAudio capturing a tone that plays into the null sink.

#include "support/recording_files.h"
#include "library/recordings_list.h"
#include "recorder/recorder.h"
#include "recorder/work_folder_registry.h"
#include "support/background_process.h"
#include "support/capture_children.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/misleading_files.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "support/x11_test_window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answered by stop, pause and resume when there is no session, and also by a pause while already
// paused.
std::string const not_recording = "녹화가 진행 중이 아닙니다.";

// Sets the mode alone. Sound stays off by default, so a test that wants an audio stream has to
// switch system_audio on itself.
SessionSettings settings_for(std::string mode)
{
    return SessionSettings { .capture = CaptureSettings { .mode = std::move(mode) } };
}

using test::session_folders;
using test::stream_of;

std::vector<std::string> names_in(fs::path const& folder)
{
    // The error_code overload gives an end iterator when the folder cannot be opened, so a folder
    // that does not exist reads as empty instead of throwing.
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename());
    return names;
}

using test::screen_grabbers;

// A success reads "(no error)", so a comparison with an expected refusal fails with a readable
// message and never asks a successful result for its error.
template<typename T>
std::string error_text(Result<T> const& result)
{
    return result.is_error() ? result.error().text() : std::string("(no error)");
}

// Gives each test its own temporary folder and its own recorder. The fixture does not create
// output(); the tests pass it to start and stop. The tests look at real processes and files, so
// they wait in real time between calls.
class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        (void)test::test_home(); // the sessions' registry of work folders stays out of the real home
        // Skipping in SetUp keeps the test body from running, but TearDown still runs, so cancel
        // is then called on a recorder that never started.
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }
    // Also reached when an ASSERT leaves the test early, so a session still running or paused is
    // ended before the next test counts screen grabbers.
    void TearDown() override { m_recorder.cancel(); }

    fs::path output() const { return m_folder.path() / "Vimlo"; }

    // Declared before the recorder and so destroyed after it: the folder is still there while the
    // recorder goes away.
    test::TempDir m_folder;
    Recorder m_recorder;
};

// Records two stretches of 2 s around a pause of 1 s. The file has to match the 4 s noted in
// recorded, not the 5 s that pass between start and stop.
TEST_F(Recording, FullscreenWithSoundLeavesThePauseOut)
{
    // With -re the sine is sent at its natural speed, so it plays on in real time. The object
    // lives to the end of the test, which keeps the tone sounding in both stretches.
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    auto settings = settings_for("fullscreen");
    settings.system_audio = true;

    // Noted just after start and resume return and just before pause and stop are called, so the
    // time those calls take themselves is not counted as recorded.
    test::RecordedTime recorded;
    ASSERT_TRUE(m_recorder.start(settings, output()).is_ok());
    recorded.began();
    std::this_thread::sleep_for(2s);
    recorded.ended();
    ASSERT_TRUE(m_recorder.pause().is_ok());
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(m_recorder.resume().is_ok());
    recorded.began();
    std::this_thread::sleep_for(2s);
    recorded.ended();
    auto stopped_recording = m_recorder.stop(output());

    ASSERT_TRUE(stopped_recording.is_ok()) << error_text(stopped_recording);
    auto const& made = stopped_recording.value();
    // The answer is the length of the file made.
    EXPECT_NEAR(double(made.duration_ms), test::duration_of(test::probe_media(made.path)) * 1000, 50);
    EXPECT_EQ(made.width, 1920);
    EXPECT_EQ(made.height, 1080);
    EXPECT_EQ(made.path.parent_path(), output());
    EXPECT_TRUE(made.path.filename().string().starts_with("vimlo-"));
    EXPECT_EQ(made.size_bytes, fs::file_size(made.path));

    // Both stretches whole, and the paused second not in it.
    test::expect_full_screen_recording_with_sound(made.path, recorded);

    // The side file's name is the whole recording name with .cursor.json appended, so the
    // recording's own extension stays in it.
    auto const cursor = nlohmann::json::parse(std::ifstream(made.path.string() + ".cursor.json"));
    EXPECT_EQ(cursor["w"], 1920);
    EXPECT_EQ(cursor["h"], 1080);
    EXPECT_EQ(cursor["nocursor"], false);
    EXPECT_FALSE(cursor["points"].empty());
    EXPECT_TRUE(session_folders(output()).empty());
}

// The region of 1001 by 601 loses one pixel each way and becomes 1000 by 600. The file, the answer
// and the side file must agree on the even size, not on the one asked for.
TEST_F(Recording, OfAnOddRegionIsEvenAndAnswersTheSizeOfTheFile)
{
    auto settings = settings_for("region");
    settings.capture.region = ScreenRect { 100, 50, 1001, 601 };
    // This turns up as nocursor true in the side file; the full-screen test leaves it unset and
    // expects false.
    settings.capture.smooth_cursor = true;

    ASSERT_TRUE(m_recorder.start(settings, output()).is_ok());
    std::this_thread::sleep_for(1s);
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    auto const probed = test::probe_media(made.value().path);
    auto const video = stream_of(probed, "video");
    ASSERT_TRUE(video.is_object()) << probed.dump();
    EXPECT_EQ(video["width"], 1000);
    EXPECT_EQ(video["height"], 600);
    EXPECT_EQ(made.value().width, 1000);
    EXPECT_EQ(made.value().height, 600);
    EXPECT_TRUE(stream_of(probed, "audio").is_null());
    auto const cursor = nlohmann::json::parse(std::ifstream(made.value().path.string() + ".cursor.json"));
    EXPECT_EQ(cursor["nocursor"], true);
    EXPECT_EQ(cursor["w"], 1000);
    EXPECT_EQ(cursor["h"], 600);
}

// A take stopped into an output folder named like the lines ffmpeg writes about a file
// answers the length and the size of the file it made.
class RecordingInAMisleadingFolder : public Recording, public ::testing::WithParamInterface<test::MisleadingFile> { };

TEST_P(RecordingInAMisleadingFolder, AnswersItsFilesOwnLengthAndSize)
{
    // The same folder goes to start and stop, so the misleading name is in the path of the work
    // folder as well as in that of the finished recording.
    auto const folder = m_folder.path() / GetParam().folder;
    auto settings = settings_for("region");
    settings.capture.region = ScreenRect { 0, 0, test::misleading_width, test::misleading_height };
    settings.system_audio = true;

    ASSERT_TRUE(m_recorder.start(settings, folder).is_ok());
    std::this_thread::sleep_for(2s);
    auto made = m_recorder.stop(folder);

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    EXPECT_EQ(made.value().path.parent_path(), folder);
    auto const probed = test::probe_media(made.value().path);
    // Well below the 2 s slept, because the capture needs some time to start. The exact length is
    // compared with the answer on the next line.
    EXPECT_GT(test::duration_of(probed), 1.0);
    EXPECT_NEAR(double(made.value().duration_ms), test::duration_of(probed) * 1000, 50);
    auto const video = stream_of(probed, "video");
    ASSERT_TRUE(video.is_object()) << probed.dump();
    EXPECT_EQ(video["width"], test::misleading_width);
    EXPECT_EQ(video["height"], test::misleading_height);
    EXPECT_EQ(made.value().width, test::misleading_width);
    EXPECT_EQ(made.value().height, test::misleading_height);
    EXPECT_TRUE(session_folders(folder).empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, RecordingInAMisleadingFolder, ::testing::ValuesIn(test::misleading_folders()),
    [](auto const& info) { return std::string(info.param.what); });

struct CutRegion {
    // Becomes part of the test's name, where GoogleTest accepts letters, digits and underscores
    // but no spaces.
    char const* what;
    ScreenRect region;
    ScreenRect recorded; // of the 1920 by 1080 test screen
};

class RegionCutAtTheScreen : public Recording, public ::testing::WithParamInterface<CutRegion> { };

// A region reaching past the screen records the part on it; the answer, the side file and the
// positions sampled all speak of that part, as the file does.
TEST_P(RegionCutAtTheScreen, AnswersAndSamplesWhatTheFileShows)
{
    auto const& recorded = GetParam().recorded;
    // The pointer sits 40 right of and 30 below the corner of the recorded part, which is inside
    // even the smallest case of 120 by 80. For the region starting at -100, -50 it is at 40, 30 on
    // the screen; measured from the corner asked for, it would wrongly read 140, 80.
    int const pointer_x = recorded.x + 40;
    int const pointer_y = recorded.y + 30;
    // Moved before the start, so the very first sample already has the position checked below.
    ASSERT_EQ(test::run_program({ "xdotool", "mousemove", std::to_string(pointer_x), std::to_string(pointer_y) }), 0);
    auto settings = settings_for("region");
    settings.capture.region = GetParam().region;

    ASSERT_TRUE(m_recorder.start(settings, output()).is_ok());
    std::this_thread::sleep_for(1s);
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    auto const video = stream_of(test::probe_media(made.value().path), "video");
    ASSERT_TRUE(video.is_object());
    EXPECT_EQ(video["width"], recorded.width);
    EXPECT_EQ(video["height"], recorded.height);
    EXPECT_EQ(made.value().width, recorded.width);
    EXPECT_EQ(made.value().height, recorded.height);
    auto const cursor = nlohmann::json::parse(std::ifstream(made.value().path.string() + ".cursor.json"));
    EXPECT_EQ(cursor["w"], recorded.width);
    EXPECT_EQ(cursor["h"], recorded.height);
    ASSERT_FALSE(cursor["points"].empty());
    EXPECT_EQ(cursor["points"][0]["x"], 40) << "measured from the corner the file shows";
    EXPECT_EQ(cursor["points"][0]["y"], 30);
}

// In the first case the region runs from -100 to 401 and from -50 to 351, so 401 by 351 is on the
// screen, made even as 400 by 350. In the last, 1800 plus 2147483647 does not fit a 32-bit int, so
// the right edge cannot be found by a plain int addition; what remains is 1920 - 1800 = 120 by
// 1080 - 1000 = 80.
INSTANTIATE_TEST_SUITE_P(Regions, RegionCutAtTheScreen,
    ::testing::Values(CutRegion { "before_the_top_left_corner", { -100, -50, 501, 401 }, { 0, 0, 400, 350 } },
        CutRegion { "widest_there_is", { 0, 0, 2147483647, 1080 }, { 0, 0, 1920, 1080 } },
        CutRegion { "past_the_bottom_right_corner", { 1800, 1000, 2147483647, 2147483647 }, { 1800, 1000, 120, 80 } }),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(Recording, OfAWindowHasTheWindowsOuterRectangle)
{
    test::TestWindow window("vimlo window mode", 200, 150, 420, 310);
    auto settings = settings_for("window");
    // The id travels as decimal text. Text that is no number, or a number that names no window, is
    // refused in the cases of RefusedRecordingStart.
    settings.capture.window_id = std::to_string(window.id());

    ASSERT_TRUE(m_recorder.start(settings, output()).is_ok());
    std::this_thread::sleep_for(1s);
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    // The outer rectangle holds the window manager's frame around the 420 by 310 client.
    EXPECT_GE(made.value().width, 420);
    EXPECT_GE(made.value().height, 310);
    // The upper bounds leave 60 and 70 pixels for the frame, yet still catch a capture of the
    // whole screen.
    EXPECT_LT(made.value().width, 480);
    EXPECT_LT(made.value().height, 380);
    auto const video = stream_of(test::probe_media(made.value().path), "video");
    ASSERT_TRUE(video.is_object());
    // Integer division drops an odd pixel, so an answer of 427 would go with a file 426 wide, and
    // an even answer must match exactly.
    EXPECT_EQ(video["width"], made.value().width / 2 * 2);
    EXPECT_EQ(video["height"], made.value().height / 2 * 2);
}

// A start that must fail, with the whole text it answers. The text is compared exactly, so a
// changed message has to be changed here too.
struct RefusedStart {
    char const* what;
    SessionSettings settings;
    std::string text;
};

class RefusedRecordingStart : public Recording, public ::testing::WithParamInterface<RefusedStart> { };

// The sound starts before the picture is refused: nothing of the failed start is left for a
// later start to read, neither the folder nor its entry.
TEST_P(RefusedRecordingStart, AnswersTheTextLeavesNothingAndStaysIdle)
{
    // GetParam gives a const reference, so the settings are copied before sound is switched on for
    // the case.
    auto settings = GetParam().settings;
    settings.system_audio = true;
    auto const started = m_recorder.start(settings, output());

    EXPECT_EQ(error_text(started), GetParam().text);
    EXPECT_TRUE(session_folders(output()).empty());
    EXPECT_TRUE(registered_work_folders(work_folder_registry_dir()).empty());
    // The refused start must not leave a half-open session: stop answers as it does on a recorder
    // that never started.
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
}

// An empty optional is region mode with nothing selected, which has a different text from a region
// that is too small.
SessionSettings with_region(std::optional<ScreenRect> region)
{
    auto settings = settings_for("region");
    settings.capture.region = region;
    return settings;
}

SessionSettings with_window(std::string id)
{
    auto settings = settings_for("window");
    settings.capture.window_id = std::move(id);
    return settings;
}

// The size that counts is the part on the screen: a region at 1910 asking for 400 keeps 1920 -
// 1910 = 10 pixels and is refused. One short side is enough, as with 15 by 400. The far left case
// ends at -2147483648 + 2147483647 = -1, just off the screen; its start is written as a
// subtraction because 2147483648 is no int literal. The id 4000000000 is a valid number but too
// large for a signed 32-bit int, and is answered like text that is no number.
INSTANTIATE_TEST_SUITE_P(Settings, RefusedRecordingStart,
    ::testing::Values(
        RefusedStart { "region_too_small", with_region(ScreenRect { 0, 0, 12, 12 }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "region_narrow", with_region(ScreenRect { 0, 0, 15, 400 }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "region_off_the_screen", with_region(ScreenRect { 5000, 5000, 100, 100 }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "region_mostly_off_the_screen", with_region(ScreenRect { 1910, 500, 400, 400 }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "region_far_left_of_the_screen", with_region(ScreenRect { -2147483647 - 1, 0, 2147483647, 400 }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "no_region", with_region(std::nullopt),
            "녹화할 영역이 선택되지 않았습니다. 먼저 영역을 드래그해서 선택하세요." },
        RefusedStart { "window_id_no_number", with_window("12a4"), "녹화 소스가 지정되지 않았습니다." },
        RefusedStart { "window_id_names_no_window", with_window("4000000000"), "녹화 소스가 지정되지 않았습니다." }),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(Recording, CancelLeavesNothingBehind)
{
    auto settings = settings_for("fullscreen");
    settings.system_audio = true;
    ASSERT_TRUE(m_recorder.start(settings, output()).is_ok());
    std::this_thread::sleep_for(500ms);

    m_recorder.cancel();

    // Names starting with a dot are listed too, so a work folder left behind would show here.
    EXPECT_EQ(names_in(output()), std::vector<std::string> {});
    EXPECT_EQ(screen_grabbers(), std::vector<pid_t> {});
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
}

// Walks one recorder through idle, recording, paused and idle again, and checks what each call
// answers in the state it meets. The order of the calls matters, since each one relies on the
// state the calls before it left.
TEST_F(Recording, AnswersEachStateAsItIs)
{
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
    EXPECT_EQ(error_text(m_recorder.pause()), not_recording);
    EXPECT_EQ(error_text(m_recorder.resume()), not_recording);
    // Cancelling with no session must do no harm; TearDown relies on that after each test that has
    // already stopped.
    m_recorder.cancel();

    auto const settings = settings_for("fullscreen");
    EXPECT_TRUE(m_recorder.start(settings, output()).is_ok());
    EXPECT_EQ(error_text(m_recorder.start(settings, output())), "이미 녹화 중입니다.");
    // A resume while recording succeeds without doing anything: the count below is still one
    // grabber, not two.
    EXPECT_TRUE(m_recorder.resume().is_ok());
    EXPECT_EQ(screen_grabbers().size(), 1u);
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(m_recorder.pause().is_ok());
    EXPECT_EQ(error_text(m_recorder.pause()), not_recording);
    EXPECT_EQ(screen_grabbers(), std::vector<pid_t> {});
    // Stopping while paused answers the stretch recorded so far.
    auto made = m_recorder.stop(output());
    ASSERT_TRUE(made.is_ok()) << error_text(made);
    EXPECT_TRUE(fs::exists(made.value().path));
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
}

// A start while paused begins a new take; the paused one becomes a recording of its own, as a
// stop would make it, and is in the library.
TEST_F(Recording, StartWhilePausedFinishesThePausedTakeAndBeginsANewOne)
{
    // Each take has its own record of time, so a stretch that ended up in the wrong recording
    // would show as a wrong length.
    test::RecordedTime paused_take;
    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    paused_take.began();
    std::this_thread::sleep_for(1500ms);
    paused_take.ended();
    ASSERT_TRUE(m_recorder.pause().is_ok());

    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    test::RecordedTime new_take;
    new_take.began();
    // Read straight after the start returns, so the paused take must be finished within that call
    // and not some time later.
    auto const finished = list_recordings_in(output());
    ASSERT_EQ(finished.size(), 1u) << "the paused take, as the start answers";
    test::expect_video_holds_recorded_time(finished[0].path, paused_take);
    EXPECT_EQ(session_folders(output()).size(), 1u) << "only the new take's";
    EXPECT_EQ(screen_grabbers().size(), 1u);

    std::this_thread::sleep_for(2s);
    new_take.ended();
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    // Both takes go to the same folder, so they need different names or the later one would
    // replace the earlier.
    EXPECT_NE(made.value().path, fs::path(finished[0].path));
    test::expect_video_holds_recorded_time(made.value().path, new_take);
    EXPECT_EQ(list_recordings_in(output()).size(), 2u);
    EXPECT_TRUE(session_folders(output()).empty());
}

// A paused take that cannot be finished (its output folder is no folder now) is not left
// behind for a new take: the start says why, and the take waits in its work folder for a later
// start to make it.
TEST_F(Recording, AStartWhilePausedWhoseFinishFailsSaysSoAndBeginsNothing)
{
    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(m_recorder.pause().is_ok());
    // A regular file stands where the output folder should be, so working inside it fails with
    // "Not a directory", which the start passes on after its own words.
    auto const not_a_folder = m_folder.path() / "a file";
    std::ofstream(not_a_folder) << "in the way";

    auto const started = m_recorder.start(settings_for("fullscreen"), not_a_folder);

    EXPECT_EQ(error_text(started), "일시 정지한 녹화를 마무리하지 못했습니다: Not a directory (os error 20)");
    EXPECT_EQ(screen_grabbers(), std::vector<pid_t> {});
    // The failed finish still ends the session: the recorder is idle, and the take can no longer
    // be resumed or stopped from here.
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
    // The work folder is still under the first output folder, where the take began, not under the
    // path given to the failed start.
    auto const folders = session_folders(output());
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_GT(fs::file_size(folders[0] / "seg-000.mp4"), 1024u);
    // The registry entry stays along with the folder, since recovery is given the registry to look
    // for sessions left behind.
    EXPECT_EQ(registered_work_folders(work_folder_registry_dir()).size(), 1u);
}

// The new take must start: one that is refused leaves the paused take paused, to resume.
TEST_F(Recording, ARefusedStartWhilePausedLeavesThePausedTake)
{
    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(m_recorder.pause().is_ok());

    EXPECT_EQ(error_text(m_recorder.start(with_region(ScreenRect { 0, 0, 12, 12 }), output())),
        "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요.");

    // An empty list shows that the refused start did not finish the paused take on its way to the
    // refusal.
    EXPECT_TRUE(list_recordings_in(output()).empty());
    ASSERT_TRUE(m_recorder.resume().is_ok());
    std::this_thread::sleep_for(1s);
    auto made = m_recorder.stop(output());
    ASSERT_TRUE(made.is_ok()) << error_text(made);
    // The stretches before and after the refusal make one recording together, not two.
    EXPECT_EQ(list_recordings_in(output()).size(), 1u);
}

TEST_F(Recording, ScreenChildEndingMidStretchIsStoppedWithWhatItWrote)
{
    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    std::this_thread::sleep_for(1s);
    // Taken while exactly one grabber runs. The count is asserted before the first entry is used,
    // so the signal goes to this stretch's child.
    auto const grabbers = screen_grabbers();
    ASSERT_EQ(grabbers.size(), 1u);
    kill(grabbers[0], SIGTERM); // ffmpeg finishes its file properly on SIGTERM
    std::this_thread::sleep_for(1s);

    // The child has been gone for about a second by now. The pause must accept one that has
    // already ended, and the resume after it must be able to begin a new stretch.
    EXPECT_TRUE(m_recorder.pause().is_ok());
    EXPECT_TRUE(m_recorder.resume().is_ok());
    std::this_thread::sleep_for(1s);
    auto made = m_recorder.stop(output());

    ASSERT_TRUE(made.is_ok()) << error_text(made);
    EXPECT_TRUE(stream_of(test::probe_media(made.value().path), "video").is_object());
    EXPECT_TRUE(session_folders(output()).empty());
}

// SIGKILL gives ffmpeg no chance to finish its file, unlike the SIGTERM of the test before. What
// is checked is that stop returns with one of two known outcomes.
TEST_F(Recording, ScreenChildKilledMidStretchNeitherCrashesNorHangs)
{
    ASSERT_TRUE(m_recorder.start(settings_for("fullscreen"), output()).is_ok());
    std::this_thread::sleep_for(1s);
    auto const grabbers = screen_grabbers();
    ASSERT_EQ(grabbers.size(), 1u);
    kill(grabbers[0], SIGKILL);
    std::this_thread::sleep_for(500ms);

    auto made = m_recorder.stop(output());

    // The segment has no index; the stop answers a recording made of it or the no-video text.
    EXPECT_TRUE(made.is_ok() || error_text(made) == "녹화된 영상이 없습니다. 캡처 소스를 확인하세요.") << error_text(made);
    // Whichever outcome it was, the first stop ended the session, so a second one finds nothing to
    // stop.
    EXPECT_EQ(error_text(m_recorder.stop(output())), not_recording);
}

} // namespace
} // namespace vimlo
