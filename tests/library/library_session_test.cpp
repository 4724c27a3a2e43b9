// The library's commands end to end through vimlo-invoke, on real files in a home of the
// test's own.

#include "enumerate/monitors.h"
#include "support/background_process.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

nlohmann::json const done { { "ok", nullptr } };

void write_file(fs::path const& path, std::string const& content = "data")
{
    std::ofstream(path, std::ios::binary) << content;
}

void set_modified(fs::path const& path, time_t seconds)
{
    struct timespec const times[2] = { { seconds, 0 }, { seconds, 0 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

nlohmann::json probe_video(fs::path const& file)
{
    auto const text = test::run_and_read({ "ffprobe", "-v", "error", "-select_streams", "v:0", "-print_format", "json",
        "-show_streams", file.string() });
    auto const probed = nlohmann::json::parse(text, nullptr, false);
    if (!probed.is_object() || probed.value("streams", nlohmann::json::array()).empty())
        return nullptr;
    return probed["streams"][0];
}

class Library : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(output()); }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }
    fs::path trash() const { return m_home.path() / ".local" / "share" / "Trash"; }

    test::InvokeSession& invoke()
    {
        if (!m_invoke)
            m_invoke = std::make_unique<test::InvokeSession>(m_home.path());
        return *m_invoke;
    }

    std::vector<std::string> listed_names()
    {
        std::vector<std::string> names;
        auto const answer = invoke().call("list_recordings");
        for (auto const& file : answer.value("ok", nlohmann::json::array()))
            names.push_back(file.value("name", ""));
        return names;
    }

    // A real one-second recording of a test pattern.
    fs::path make_recording(std::string const& name)
    {
        auto const path = output() / name;
        test::make_video(path, 1, 640, 360);
        return path;
    }

    test::TempDir m_home;
    std::unique_ptr<test::InvokeSession> m_invoke;
};

TEST_F(Library, ListsOnlyTheRecordingsOfTheOutputFolder)
{
    for (auto const* name : { "vimlo-20250101-120000.mp4", "vimlo-20250101-120000.mp4.webcam.mp4",
             "vimlo-20250101-120000-export.mp4", "clip.mp4", "VIMLO-x.mp4", "vimlo-y.MP4", "vimlo-z.processed.mp4" })
        write_file(output() / name);
    set_modified(output() / "vimlo-20250101-120000.mp4", 1'735'732'800);
    set_modified(output() / "vimlo-y.MP4", 1'735'000'000);

    auto const answer = invoke().call("list_recordings");

    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"],
        nlohmann::json::parse(R"([{"path":")" + (output() / "vimlo-20250101-120000.mp4").string()
            + R"(","name":"vimlo-20250101-120000.mp4","sizeBytes":4,"modifiedMs":1735732800000},{"path":")"
            + (output() / "vimlo-y.MP4").string() + R"(","name":"vimlo-y.MP4","sizeBytes":4,"modifiedMs":1735000000000}])"));
}

TEST_F(Library, ListsTheFiftyNewestOfSixty)
{
    for (int index = 0; index < 60; ++index) {
        auto const path = output() / ("vimlo-" + std::to_string(100 + index) + ".mp4");
        write_file(path);
        set_modified(path, 1'700'000'000 + index);
    }

    auto const names = listed_names();

    ASSERT_EQ(names.size(), 50u);
    EXPECT_EQ(names.front(), "vimlo-159.mp4");
    EXPECT_EQ(names.back(), "vimlo-110.mp4");
}

TEST_F(Library, ListsNothingWithoutTheOutputFolder)
{
    fs::remove_all(output());
    EXPECT_EQ(invoke().call("list_recordings"), (nlohmann::json { { "ok", nlohmann::json::array() } }));
}

TEST_F(Library, MakesAThumbnailOnceAndReusesIt)
{
    auto const recording = make_recording("vimlo-20250101-120000.mp4");
    auto const thumb = recording.string() + ".thumb.jpg";

    EXPECT_EQ(invoke().call("recording_thumb", { { "path", recording.string() } }), (nlohmann::json { { "ok", thumb } }));

    auto const video = probe_video(thumb);
    ASSERT_TRUE(video.is_object());
    EXPECT_EQ(video["codec_name"], "mjpeg");
    EXPECT_EQ(video["width"], 480);
    EXPECT_EQ(video["height"], 270);
    // Marked with an old time, the thumbnail shows whether a second call makes it again.
    set_modified(thumb, 1'000'000'000);
    EXPECT_EQ(invoke().call("recording_thumb", { { "path", recording.string() } }), (nlohmann::json { { "ok", thumb } }));
    EXPECT_EQ(fs::last_write_time(thumb), fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1'000'000'000))));
}

TEST_F(Library, MakesAnEmptyThumbnailAgain)
{
    auto const recording = make_recording("vimlo-a.mp4");
    auto const thumb = recording.string() + ".thumb.jpg";
    write_file(thumb, "");

    EXPECT_EQ(invoke().call("recording_thumb", { { "path", recording.string() } }), (nlohmann::json { { "ok", thumb } }));
    EXPECT_TRUE(probe_video(thumb).is_object());
}

TEST_F(Library, AnswersNoThumbnailForAMissingOrBrokenRecording)
{
    auto const missing = output() / "vimlo-missing.mp4";
    auto const broken = output() / "vimlo-broken.mp4";
    write_file(broken, "not a video");

    EXPECT_EQ(invoke().call("recording_thumb", { { "path", missing.string() } }), (nlohmann::json { { "ok", nullptr } }));
    EXPECT_EQ(invoke().call("recording_thumb", { { "path", broken.string() } }), (nlohmann::json { { "ok", nullptr } }));
    EXPECT_FALSE(fs::exists(missing.string() + ".thumb.jpg"));
}

TEST_F(Library, DeleteSendsTheRecordingAndItsSideFilesToTheTrash)
{
    auto const recording = make_recording("vimlo-20250101-120000.mp4");
    for (auto const* suffix : { ".thumb.jpg", ".cursor.json", ".webcam.mp4" })
        write_file(recording.string() + suffix);

    EXPECT_EQ(invoke().call("delete_recording", { { "path", recording.string() } }), done);

    for (auto const* suffix : { "", ".thumb.jpg", ".cursor.json", ".webcam.mp4" }) {
        std::string const name = recording.filename().string() + suffix;
        EXPECT_FALSE(fs::exists(output() / name)) << name;
        EXPECT_TRUE(fs::exists(trash() / "files" / name)) << name;
        EXPECT_TRUE(fs::exists(trash() / "info" / (name + ".trashinfo"))) << name;
    }
    EXPECT_EQ(listed_names(), std::vector<std::string> {});
}

TEST_F(Library, CursorDataAnswersTheSideFile)
{
    auto const recording = output() / "vimlo-a.mp4";
    write_file(recording.string() + ".cursor.json", R"({"clicks":[],"h":2,"keys":[],"nocursor":true,"points":[{"t":1.0,"x":1,"y":2}],"w":4})");

    EXPECT_EQ(invoke().call("cursor_data", { { "path", recording.string() } }),
        nlohmann::json::parse(R"({"ok":{"clicks":[],"h":2,"keys":[],"nocursor":true,"points":[{"t":1.0,"x":1,"y":2}],"w":4}})"));
    EXPECT_EQ(invoke().call("cursor_data", { { "path", (output() / "vimlo-b.mp4").string() } }), done);
}

class Screenshot : public Library {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs X (scripts/with-services)";
        Library::SetUp();
    }
    fs::path pictures() const { return m_home.path() / "Pictures" / "Vimlo"; }
};

TEST_F(Screenshot, OfTheDefaultMonitorIsThePrimaryInThePicturesFolder)
{
    auto const answer = invoke().call("take_screenshot");

    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    fs::path const shot = answer["ok"].get<std::string>();
    EXPECT_EQ(shot.parent_path(), pictures());
    EXPECT_TRUE(shot.filename().string().starts_with("vimlo-shot-"));
    EXPECT_EQ(shot.extension(), ".png");
    auto const image = probe_video(shot);
    ASSERT_TRUE(image.is_object());
    EXPECT_EQ(image["codec_name"], "png");
    EXPECT_EQ(image["width"], 1920);
    EXPECT_EQ(image["height"], 1080);
}

TEST_F(Screenshot, OfAGivenMonitorHasThatMonitorsSize)
{
    // Two monitors side by side on the one Xvfb screen, removed again at the end.
    test::run_and_read({ "xrandr", "--setmonitor", "vimlo-left", "1200/317x1080/286+0+0", "none" });
    test::run_and_read({ "xrandr", "--setmonitor", "vimlo-right", "720/190x540/143+1200+0", "none" });
    struct Restore {
        ~Restore()
        {
            test::run_and_read({ "xrandr", "--delmonitor", "vimlo-left" });
            test::run_and_read({ "xrandr", "--delmonitor", "vimlo-right" });
        }
    } restore;
    std::string id;
    for (auto const& monitor : enumerate_monitors())
        if (monitor.x == 1200 && monitor.width == 720)
            id = monitor.id;
    ASSERT_FALSE(id.empty());

    auto const first = invoke().call("take_screenshot", { { "monitorId", id } });
    auto const second = invoke().call("take_screenshot", { { "monitorId", id } });

    ASSERT_TRUE(first.contains("ok")) << first.dump();
    auto const image = probe_video(first["ok"].get<std::string>());
    ASSERT_TRUE(image.is_object());
    EXPECT_EQ(image["width"], 720);
    EXPECT_EQ(image["height"], 540);
    // Two screenshots within a second keep both files.
    ASSERT_TRUE(second.contains("ok")) << second.dump();
    EXPECT_NE(first["ok"], second["ok"]);
    EXPECT_TRUE(fs::exists(first["ok"].get<std::string>()));
}

} // namespace
} // namespace vimlo
