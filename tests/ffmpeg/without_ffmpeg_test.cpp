/*
 * Checks what the ffmpeg-backed operations answer when the program can't be found: an error equal
 * to ffmpeg_not_found, or a fallback value. The outer test starts this same executable again, with
 * a filter that picks the inner test and a variable that lets it run. In an ordinary run the inner
 * test skips itself.
 */
#include "ffmpeg/encoder.h"
#include "ffmpeg/join.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/run.h"
#include "ffmpeg/screenshot.h"
#include "recorder/screen_capture.h"

#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vimlo {
namespace {

// The program is located once per process, so a process of its own runs the checks below
// with nothing on its search path (and nothing named ffmpeg beside the test program).
TEST(WithoutFfmpeg, EveryOperationSaysSoOrFallsBack)
{
    auto const self = platform::current_executable_path();
    ASSERT_TRUE(self.has_value());
    platform::Command command("env");
    // `env` itself is found through the parent's search path; the replaced PATH applies to the
    // program it starts.
    command.args({ "PATH=/nonexistent", "VIMLO_TEST_WITHOUT_FFMPEG=1", self->string(),
        "--gtest_filter=WithoutFfmpegInside.*" });
    command.set_stdout(platform::Stdio::pipe()).set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    auto& output = std::get<platform::Output>(outcome);
    EXPECT_TRUE(output.status.value().success()) << output.stdout_bytes << output.stderr_bytes;
    // Success alone isn't enough, since a run whose inner test was skipped also exits with
    // success; the count of passed tests rules that out.
    EXPECT_NE(output.stdout_bytes.find("[  PASSED  ] 1 test"), std::string::npos) << output.stdout_bytes;
}

TEST(WithoutFfmpegInside, Checks)
{
    if (!std::getenv("VIMLO_TEST_WITHOUT_FFMPEG"))
        GTEST_SKIP() << "runs inside WithoutFfmpeg only";
    test::TempDir folder;
    auto const not_found = AppError::ffmpeg_not_found();
    EXPECT_EQ(ffmpeg_path(), std::nullopt);
    EXPECT_EQ(ffmpeg_command().error(), not_found);
    // The probes and h264_encoder report no error. They give empty facts, a zero duration,
    // 1920x1080 and libx264, so a caller can't tell from these values that ffmpeg is missing.
    EXPECT_EQ(probe_input_facts(folder.path() / "a.mp4"), InputFacts {});
    EXPECT_EQ(probe_duration(folder.path() / "a.mp4"), 0);
    EXPECT_EQ(probe_video_size(folder.path() / "a.mp4"), (VideoSize { 1920, 1080 }));
    EXPECT_EQ(h264_encoder(), "libx264");
    EXPECT_EQ(concat_segments({ "a.mp4", "b.mp4" }, folder.path() / "joined.mp4").error(), not_found);
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "joined.concat.txt")) << "the list stays";
    EXPECT_EQ(faststart_remux("a.mp4", folder.path() / "b.mp4").error(), not_found);
    EXPECT_EQ(ffmpeg_screenshot(std::nullopt, folder.path() / "shot.png").error(), not_found);
    EXPECT_EQ(spawn_screen_capture({ .mode = "region", .region = ScreenRect { 0, 0, 100, 100 } }, folder.path() / "seg-000.mp4",
                  Grabber::First)
                  .error(),
        not_found);
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "seg-000.log")) << "no log without a child";
}

} // namespace
} // namespace vimlo
