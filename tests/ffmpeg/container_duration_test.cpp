#include "ffmpeg/container_duration.h"

#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

// 38 frames at 30 fps: 1.2667 s, a length that hundredths of a second would round.
TEST(ContainerDuration, IsExactForAGeneratedSegment)
{
    test::TempDir folder;
    auto const file = folder.path() / "seg-000.mp4";
    test::make_video(file, 38.0 / 30);
    auto const seconds = probe_container_duration(file);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 38.0 / 30, 0.0011);
}

TEST(ContainerDuration, IsNoneForAFileThatIsNotThere)
{
    test::TempDir folder;
    EXPECT_EQ(probe_container_duration(folder.path() / "absent.mp4"), std::nullopt);
}

} // namespace
} // namespace vimlo
