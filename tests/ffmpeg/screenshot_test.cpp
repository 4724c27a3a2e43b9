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

TEST(FfmpegScreenshot, ARectangleOffTheScreenFailsWithFfmpegsLastLine)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the X server of scripts/with-services";
    test::TempDir folder;
    auto result = ffmpeg_screenshot(ScreenRect { 5000, 0, 320, 240 }, folder.path() / "shot.png");
    ASSERT_TRUE(result.is_error());
    EXPECT_TRUE(result.error().text().starts_with("ffmpeg 처리 실패: ")) << result.error().text();
}

} // namespace
} // namespace vimlo
