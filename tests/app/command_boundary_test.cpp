// The one gate of the command boundary: whatever a command body throws becomes one failure
// answer, and the program (with a recording that runs) goes on.
#include "app/dispatcher.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One command body and everything the responder should hear from it. The body is handed straight
// to run_guarded, so no real command runs.
struct ThrowCase {
    char const* name;
    std::function<void(Invocation const&, Responder const&)> body;
    std::vector<nlohmann::ordered_json> answers; // {"ok": …} or {"err": …}, in order
};

class CommandBoundary : public testing::TestWithParam<ThrowCase> { };

TEST_P(CommandBoundary, TurnsWhatABodyThrowsIntoOneFailureAnswer)
{
    // The window and the app are null, which holds only as long as no body in the table touches
    // them.
    Invocation const call { "save_settings", json::object(), nullptr, nullptr };
    std::vector<nlohmann::ordered_json> answers;
    run_guarded(call, [&](bool success, nlohmann::ordered_json value) {
        // Wraps each answer in an object with one key, so that success and value are compared
        // together and in order.
        answers.push_back({ { success ? "ok" : "err", std::move(value) } });
    }, GetParam().body);
    // Comparing whole vectors also catches an answer too many or none at all.
    EXPECT_EQ(answers, GetParam().answers);
}

nlohmann::ordered_json err(std::string const& text) { return { { "err", text } }; }

INSTANTIATE_TEST_SUITE_P(Bodies, CommandBoundary,
    testing::Values(
        ThrowCase { "system_error_is_the_io_error",
            [](Invocation const&, Responder const&) {
                // The answer is built from the error code, message and number, and not from
                // what(): the word "write" doesn't appear in it. On Linux no_space_on_device is
                // 28.
                throw fs::filesystem_error("write", std::make_error_code(std::errc::no_space_on_device));
            },
            { err("No space left on device (os error 28)") } },
        ThrowCase { "other_exception_says_what",
            [](Invocation const&, Responder const&) { (void)json::parse("[1]").at(5); },
            { err("처리 중 오류가 발생했습니다: [json.exception.out_of_range.401] array index 5 is out of range") } },
        ThrowCase { "not_an_exception",
            [](Invocation const&, Responder const&) { throw 7; },
            { err("처리 중 오류가 발생했습니다: 알 수 없는 오류") } },
        ThrowCase { "answered_before_the_throw_is_answered_once",
            [](Invocation const&, Responder const& respond) {
                respond(true, nullptr);
                // Comes too late to be reported: the call already has its answer, so the exception
                // is swallowed and no "err" follows the "ok".
                throw std::runtime_error("late");
            },
            { { { "ok", nullptr } } } },
        ThrowCase { "a_body_that_answers_twice_is_heard_once",
            [](Invocation const&, Responder const& respond) {
                respond(false, "first");
                // Dropped although it reports success, because the first answer stands.
                respond(true, nullptr);
            },
            { err("first") } }),
    [](auto const& info) { return std::string(info.param.name); });

// Here the responder itself fails. An exception that left run_guarded would fail the test, and a
// count of 2 would mean that the failure was reported through the same broken responder.
TEST(CommandBoundary, AResponderThatThrowsEndsNothing)
{
    Invocation const call { "load_settings", json::object(), nullptr, nullptr };
    int calls = 0;
    run_guarded(call, [&](bool, nlohmann::ordered_json) {
        ++calls;
        throw std::runtime_error("the page is gone");
    }, [](Invocation const&, Responder const& respond) { respond(true, nullptr); });
    EXPECT_EQ(calls, 1);
}

// Commands that once ended the whole program, sent while a recording runs: each is answered,
// and the recording is stopped and saved as usual.
TEST(CommandBoundary, ARecordingGoesOnThroughCommandsThatFail)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs X (scripts/with-services)";
    test::TempDir home;
    auto const recording = home.path() / "Videos/Vimlo/vimlo-20250101-120000.mp4";
    fs::create_directories(recording.parent_path());
    test::make_video(recording, 1);
    // A folder stands where a file of that name would be read, so cursor_data finds nothing to
    // read and answers null.
    fs::create_directories(recording.string() + ".cursor.json");
    // Likewise a folder in place of the settings file: writing it fails with error 21, while
    // loading answers null. Both folders exist before the session starts.
    fs::create_directories(home.path() / ".vimlo/config.json");

    test::InvokeSession invoke(home.path());
    json const settings = test::plain_session_settings("fullscreen");
    test::RecordedTime recorded;
    ASSERT_EQ(invoke.call("start_recording", { { "settings", settings } }), json({ { "ok", nullptr } }));
    // Started after the command has answered and ended before the stop is sent, so the time
    // measured lies within the take.
    recorded.began();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(invoke.call("cursor_data", { { "path", recording.string() } }), json({ { "ok", nullptr } }));
    EXPECT_EQ(invoke.call("save_settings", { { "settings", { { "fps", 60 } } } }), json({ { "err", "Is a directory (os error 21)" } }));
    EXPECT_EQ(invoke.call("load_settings"), json({ { "ok", nullptr } })); // what the file holds: nothing
    auto const after_the_failures = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    recorded.ended();
    // Taken before stop_recording, so the time spent on stopping and saving isn't counted as
    // recorded.
    double const recorded_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - after_the_failures).count();
    auto const stopped = invoke.call("stop_recording");
    ASSERT_TRUE(stopped.contains("ok")) << stopped.dump();
    fs::path const made = stopped["ok"]["path"].get<std::string>();
    EXPECT_EQ(test::codecs_of(test::probe_media(made), "video"), std::vector<std::string> { "h264" });
    // The capture went on through the failures and past them: the file holds the whole take,
    // and so more than the time recorded after the last failing command.
    test::expect_video_holds_recorded_time(made, recorded);
    // With about 2 seconds after the failures, the file must last about 2.9: the second slept
    // before them counts as 0.9 to leave a little slack. A capture that died at the first failing
    // command would leave only about one second.
    EXPECT_GE(test::video_seconds(made), recorded_after + 0.9) << "the second before them, and all after";
    EXPECT_EQ(invoke.finish(), 0);
}

} // namespace
} // namespace vimlo
