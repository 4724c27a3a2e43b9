/*
 * Checks the form of the time stamp and how a file name built from it avoids files already in the
 * folder.
 */
#include "lib/stamped_path.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

namespace vimlo {
namespace {

TEST(LocalTimeStamp, HasTheFormOfTheFileNames)
{
    EXPECT_TRUE(std::regex_match(local_time_stamp(), std::regex(R"(\d{8}-\d{6})")));
}

TEST(UnusedStampedPath, NeverNamesAFileThatIsThere)
{
    test::TempDir folder;
    auto const first = unused_stamped_path(folder.path(), "vimlo-", "20250101-120000", ".mp4");
    EXPECT_EQ(first, folder.path() / "vimlo-20250101-120000.mp4");
    // The file must be on disk before the next call is expected to pass over its name. Numbers
    // start at 2, the unnumbered file being the first.
    std::ofstream(first) << "earlier recording";
    auto const second = unused_stamped_path(folder.path(), "vimlo-", "20250101-120000", ".mp4");
    EXPECT_EQ(second, folder.path() / "vimlo-20250101-120000-2.mp4");
    std::ofstream(second) << "second";
    EXPECT_EQ(unused_stamped_path(folder.path(), "vimlo-", "20250101-120000", ".mp4"),
        folder.path() / "vimlo-20250101-120000-3.mp4");
}

} // namespace
} // namespace vimlo
