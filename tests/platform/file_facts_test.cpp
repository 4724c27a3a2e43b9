#include "platform/file_facts.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

TEST(FileFacts, SizeTimeAndKindOfWhatAPathNames)
{
    test::TempDir folder;
    fs::path const file = folder.path() / "vimlo-a.mp4";
    std::ofstream(file, std::ios::binary) << std::string(1234, 'x');
    // 2024-01-02 03:04:05.678 UTC, set through the standard library's own clock.
    auto const when = std::chrono::sys_seconds(std::chrono::seconds(1'704'164'645)) + std::chrono::milliseconds(678);
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));

    auto const facts = platform::file_facts(file);
    ASSERT_TRUE(facts);
    EXPECT_EQ(*facts, (platform::FileFacts { 1234, 1'704'164'645'678, true }));

    fs::create_symlink(file, folder.path() / "link.mp4");
    EXPECT_EQ(platform::file_facts(folder.path() / "link.mp4"), facts) << "a link answers for the file it names";

    auto const of_folder = platform::file_facts(folder.path());
    ASSERT_TRUE(of_folder);
    EXPECT_FALSE(of_folder->regular);

    EXPECT_EQ(platform::file_facts(folder.path() / "missing.mp4"), std::nullopt);
    fs::create_symlink(folder.path() / "missing.mp4", folder.path() / "dangling.mp4");
    EXPECT_EQ(platform::file_facts(folder.path() / "dangling.mp4"), std::nullopt);
}

} // namespace
} // namespace vimlo
