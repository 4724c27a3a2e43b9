// The recording session end to end: real ffmpeg children grabbing the Xvfb screen, real
// PulseAudio capture of a tone playing into the null sink, driven through vimlo-invoke.

#include "support/background_process.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/x11_test_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using test::plain_session_settings;
using test::session_folders;
using test::stream_of;

// Sends JSON commands to a separate program and judges it by its answers and by the files it
// leaves under a temporary home. The fixture holds that home and one session started on first use,
// and the parameterised suite below builds on the same fixture. A take goes from start_recording
// through optional pauses to stop_recording, whose answer gives the path that the later checks
// probe, list and trash. The session keeps its recording state between calls, so the order of
// commands within a test matters.
class RecordingSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip raised in SetUp also keeps the test body from running, so no session is started
        // without a display and a sound server.
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }

    // Starts the program at the first call and answers the same one afterwards, so successive
    // commands meet the state that earlier ones left.
    test::InvokeSession& invoke()
    {
        if (!m_invoke)
            m_invoke = std::make_unique<test::InvokeSession>(m_home.path());
        return *m_invoke;
    }

    // Unwraps the "ok" value. A missing "ok" fails the test without ending it and yields null, so
    // callers that go on to index the answer assert its shape first.
    nlohmann::json ok(std::string const& command, nlohmann::json const& args = nlohmann::json::object())
    {
        auto answer = invoke().call(command, args);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", nlohmann::json());
    }

    // Declared before the session: members are destroyed in reverse order, so the session goes
    // first while its home still exists.
    test::TempDir m_home;
    std::unique_ptr<test::InvokeSession> m_invoke;
};

TEST_F(RecordingSession, AUsersRecordingWithSoundIsListedThumbnailedAndTrashed)
{
    // Lives until the end of the test, so the tone spans both stretches and the pause. "-re" feeds
    // it at real-time speed.
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    auto settings = plain_session_settings("fullscreen");
    settings["systemAudio"] = true;

    // The clock starts after the start or resume is answered and stops before the pause or stop is
    // sent, so each noted stretch lies inside what was being recorded. Here that is two stretches
    // of about 2 s, with the 1 s pause in neither.
    test::RecordedTime recorded;
    ok("start_recording", { { "settings", settings } });
    recorded.began();
    std::this_thread::sleep_for(2s);
    recorded.ended();
    ok("pause_recording");
    std::this_thread::sleep_for(1s);
    ok("resume_recording");
    recorded.began();
    std::this_thread::sleep_for(2s);
    recorded.ended();
    auto const info = ok("stop_recording");

    // Fatal, because indexing a const null value by key below would throw.
    ASSERT_TRUE(info.is_object()) << info.dump();
    auto const duration_ms = info["durationMs"].get<std::int64_t>();
    EXPECT_EQ(info["width"], 1920);
    EXPECT_EQ(info["height"], 1080);

    fs::path const recording = info["path"].get<std::string>();
    EXPECT_EQ(recording.parent_path(), output());
    EXPECT_TRUE(recording.filename().string().starts_with("vimlo-"));
    EXPECT_EQ(info["sizeBytes"].get<std::uint64_t>(), fs::file_size(recording));
    // The answer is the file's length.
    EXPECT_NEAR(double(duration_ms), test::duration_of(test::probe_media(recording)) * 1000, 50);
    // Both stretches whole and the paused second left out.
    test::expect_full_screen_recording_with_sound(recording, recorded);

    EXPECT_TRUE(fs::exists(recording.string() + ".cursor.json"));
    auto const cursor = nlohmann::json::parse(std::ifstream(recording.string() + ".cursor.json"));
    EXPECT_EQ(cursor["w"], 1920);
    EXPECT_EQ(cursor["h"], 1080);
    EXPECT_FALSE(cursor["points"].empty());
    // The work folder must be gone once the stop has answered.
    EXPECT_TRUE(session_folders(output()).empty());

    // The library shows it, makes its thumbnail and sends it and its side files to the trash.
    auto const listed = ok("list_recordings");
    ASSERT_EQ(listed.size(), 1u) << listed.dump();
    EXPECT_EQ(listed[0]["path"], recording.string());
    EXPECT_EQ(listed[0]["sizeBytes"], info["sizeBytes"]);
    auto const thumb = ok("recording_thumb", { { "path", recording.string() } });
    EXPECT_EQ(thumb, recording.string() + ".thumb.jpg");
    EXPECT_EQ(test::codecs_of(test::probe_media(thumb.get<std::string>()), "video"), std::vector<std::string> { "mjpeg" });
    EXPECT_EQ(ok("cursor_data", { { "path", recording.string() } }), cursor);
    // A failed call would come back from ok() as null too. The check inside ok() is what tells the
    // two apart.
    EXPECT_EQ(ok("delete_recording", { { "path", recording.string() } }), nullptr);
    // The freedesktop layout: the moved file lies in "files", and a record of the same name plus
    // ".trashinfo" lies in "info".
    auto const trash = m_home.path() / ".local/share/Trash";
    for (auto const* suffix : { "", ".thumb.jpg", ".cursor.json" }) {
        auto const name = recording.filename().string() + suffix;
        EXPECT_FALSE(fs::exists(output() / name)) << name;
        EXPECT_TRUE(fs::exists(trash / "files" / name)) << name;
        EXPECT_TRUE(fs::exists(trash / "info" / (name + ".trashinfo"))) << name;
    }
    EXPECT_EQ(ok("list_recordings"), nlohmann::json::array());
}

// Two programs recording into one output folder stop at once, within one second: each answers
// a recording of its own, and both are kept whole.
TEST_F(RecordingSession, TwoSessionsStoppingAtOnceKeepBothRecordings)
{
    // Shares the home of the fixture's session, so both programs write to one output folder.
    test::InvokeSession other(m_home.path());
    auto const settings = plain_session_settings("fullscreen");
    ok("start_recording", { { "settings", settings } });
    EXPECT_EQ(other.call("start_recording", { { "settings", settings } }), (nlohmann::json { { "ok", nullptr } }));
    std::this_thread::sleep_for(2s);

    nlohmann::json answers[2];
    // The session already exists from the start above, so this thread doesn't create it. Each
    // thread fills its own element, and both are read only after the joins.
    std::thread first([&] { answers[0] = invoke().call("stop_recording"); });
    std::thread second([&] { answers[1] = other.call("stop_recording"); });
    first.join();
    second.join();

    ASSERT_TRUE(answers[0].contains("ok")) << answers[0].dump();
    ASSERT_TRUE(answers[1].contains("ok")) << answers[1].dump();
    EXPECT_NE(answers[0]["ok"]["path"], answers[1]["ok"]["path"]);
    for (auto const& answer : answers) {
        fs::path const path = answer["ok"]["path"].get<std::string>();
        EXPECT_EQ(answer["ok"]["sizeBytes"].get<std::uint64_t>(), fs::file_size(path)) << path;
        // A tenth of a second of slack below the 2 s both sessions were recording.
        EXPECT_GE(test::video_seconds(path), 1.9) << path;
        EXPECT_TRUE(fs::exists(path.string() + ".cursor.json")) << path;
    }
    EXPECT_EQ(ok("list_recordings").size(), 2u);
    EXPECT_EQ(other.finish(), 0);
}

// One start that must be refused, with the exact error text expected.
struct RefusedStart {
    char const* what;
    nlohmann::json settings;
    std::string text;
};

class RefusedStartThroughTheDispatcher : public RecordingSession, public ::testing::WithParamInterface<RefusedStart> { };

TEST_P(RefusedStartThroughTheDispatcher, AnswersTheTextAndLeavesNoWorkFolder)
{
    auto settings = GetParam().settings;
    settings["systemAudio"] = true;
    auto const answer = invoke().call("start_recording", { { "settings", settings } });

    EXPECT_EQ(answer, (nlohmann::json { { "err", GetParam().text } }));
    EXPECT_TRUE(session_folders(output()).empty());
    // Stop finds nothing running, so the refused start did not leave the session in a recording
    // state.
    EXPECT_EQ(invoke().call("stop_recording"), (nlohmann::json { { "err", "녹화가 진행 중이 아닙니다." } }));
}

// Takes any JSON value, so a case can pass null and keep the "region" key present without a
// region.
nlohmann::json region_settings(nlohmann::json region)
{
    auto settings = plain_session_settings("region");
    settings["region"] = std::move(region);
    return settings;
}

// The id is passed on unchecked, which lets a case send text that is no number.
nlohmann::json window_settings(nlohmann::json id)
{
    auto settings = plain_session_settings("window");
    settings["windowId"] = std::move(id);
    return settings;
}

// The 15 by 400 case shows that one short side is enough for refusal. "12a4" begins with digits,
// so reading only its leading number would wrongly accept it as 12. The last lambda makes `what`
// the test's name, so it must hold only letters, digits and underscores and be unique here.
INSTANTIATE_TEST_SUITE_P(Settings, RefusedStartThroughTheDispatcher,
    ::testing::Values(
        RefusedStart { "region_too_small", region_settings({ { "x", 0 }, { "y", 0 }, { "width", 12 }, { "height", 12 } }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "region_narrow", region_settings({ { "x", 0 }, { "y", 0 }, { "width", 15 }, { "height", 400 } }),
            "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요." },
        RefusedStart { "no_region", region_settings(nullptr),
            "녹화할 영역이 선택되지 않았습니다. 먼저 영역을 드래그해서 선택하세요." },
        RefusedStart { "window_id_no_number", window_settings("12a4"), "녹화 소스가 지정되지 않았습니다." },
        RefusedStart { "window_id_names_no_window", window_settings("4000000000"), "녹화 소스가 지정되지 않았습니다." }),
    [](auto const& info) { return std::string(info.param.what); });

TEST_F(RecordingSession, AnswersEachStateAsItIs)
{
    nlohmann::json const not_recording { { "err", "녹화가 진행 중이 아닙니다." } };
    nlohmann::json const done { { "ok", nullptr } };
    EXPECT_EQ(invoke().call("stop_recording"), not_recording);
    EXPECT_EQ(invoke().call("pause_recording"), not_recording);
    EXPECT_EQ(invoke().call("resume_recording"), not_recording);
    // Unlike the three commands above, cancel succeeds with nothing to cancel.
    EXPECT_EQ(invoke().call("cancel_recording"), done);

    auto const settings = plain_session_settings("fullscreen");
    EXPECT_EQ(invoke().call("start_recording", { { "settings", settings } }), done);
    // The refusal must leave the first take running, as the resume and pause after it show.
    EXPECT_EQ(invoke().call("start_recording", { { "settings", settings } }),
        (nlohmann::json { { "err", "이미 녹화 중입니다." } }));
    // Resuming a take that isn't paused is accepted.
    EXPECT_EQ(invoke().call("resume_recording"), done);
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(invoke().call("pause_recording"), done);
    // A second pause gets the same error as having no recording, though the take still exists and
    // can be stopped.
    EXPECT_EQ(invoke().call("pause_recording"), not_recording);
    // Stopping while paused answers the stretch recorded so far.
    auto const info = invoke().call("stop_recording");
    ASSERT_TRUE(info.contains("ok")) << info.dump();
    EXPECT_TRUE(fs::exists(info["ok"]["path"].get<std::string>()));
    // The stop ended the take, so the session is back to its first state.
    EXPECT_EQ(invoke().call("stop_recording"), not_recording);
}

} // namespace
} // namespace vimlo
