/*
 * Grabs pictures of the running X display with ffmpeg_screenshot and checks the PNG it leaves
 * through test::probe_media, or the error it returns. Each test skips itself when DISPLAY is unset
 * and writes into a temporary folder of its own. The whole-screen check expects a display of
 * 1920x1080, so the results depend on the X server as well as on the code.
 */
#include "ffmpeg/screenshot.h"

#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace vimlo {
namespace {

TEST(FfmpegScreenshot, GrabsARectangleOrTheWholeScreenIntoAPng)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    test::TempDir folder;
    // A quote, blanks and non-ASCII letters show whether the path reaches ffmpeg unchanged.
    auto const part = folder.path() / "it's a 화면.png";
    ASSERT_TRUE(ffmpeg_screenshot(ScreenRect { 100, 50, 320, 240 }, part).is_ok());
    auto probe = test::probe_media(part);
    ASSERT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "png" });
    EXPECT_EQ(probe["streams"][0]["width"], 320);
    EXPECT_EQ(probe["streams"][0]["height"], 240);

    auto const whole = folder.path() / "whole.png";
    ASSERT_TRUE(ffmpeg_screenshot(std::nullopt, whole).is_ok());
    probe = test::probe_media(whole);
    EXPECT_EQ(probe["streams"][0]["width"], 1920);
    EXPECT_EQ(probe["streams"][0]["height"], 1080);
}

TEST(FfmpegScreenshot, IsWrittenInAFolderNamedLikeAPattern)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    test::TempDir parent;
    // Percent sequences, glob characters, quotes and a line break together: ffmpeg's image output
    // would by default expand a form such as `%03d` to a frame number.
    auto const folder = parent.path() / "pct%dname %% 100%03d *?{a,b} \"q\" 'a'\nline";
    std::filesystem::create_directory(folder);
    auto const shot = folder / "vimlo-shot-20250101-120000.png";
    ASSERT_TRUE(ffmpeg_screenshot(ScreenRect { 0, 0, 320, 240 }, shot).is_ok());
    // Read from a copy of a plain name: ffprobe, too, would take the folder's "%d" for a pattern.
    std::filesystem::copy_file(shot, parent.path() / "shot.png");
    auto const probe = test::probe_media(parent.path() / "shot.png");
    ASSERT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "png" });
    EXPECT_EQ(probe["streams"][0]["width"], 320);
    // One entry means that no second picture was left under an expanded name.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

TEST(FfmpegScreenshot, ARectangleOffTheScreenFailsWithFfmpegsLastLine)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    test::TempDir folder;
    // x starts at 5000, beyond the right edge of a 1920-pixel screen.
    auto result = ffmpeg_screenshot(ScreenRect { 5000, 0, 320, 240 }, folder.path() / "shot.png");
    ASSERT_TRUE(result.is_error());
    EXPECT_TRUE(result.error().text().starts_with("ffmpeg 처리 실패: ")) << result.error().text();
}

} // namespace
} // namespace vimlo
