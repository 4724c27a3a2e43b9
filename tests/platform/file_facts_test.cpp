/*
 * Checks what the platform layer reports about paths, using real files in a temporary folder. The
 * first test covers size, time and kind, where a link answers for its target. The second covers
 * identity, which stays with a file when it is renamed and which a link does not have.
 */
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
    // The file clock may count from another epoch than the system clock, so the time is converted
    // instead of passed on as a number.
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(when));

    auto const facts = platform::file_facts(file);
    ASSERT_TRUE(facts);
    // 1'704'164'645 s times 1000 plus 678 ms gives 1'704'164'645'678.
    EXPECT_EQ(*facts, (platform::FileFacts { 1234, 1'704'164'645'678, true }));

    fs::create_symlink(file, folder.path() / "link.mp4");
    EXPECT_EQ(platform::file_facts(folder.path() / "link.mp4"), facts) << "a link answers for the file it names";

    auto const of_folder = platform::file_facts(folder.path());
    ASSERT_TRUE(of_folder);
    // Only the kind is checked, because the size of a folder depends on the file system.
    EXPECT_FALSE(of_folder->regular);

    EXPECT_EQ(platform::file_facts(folder.path() / "missing.mp4"), std::nullopt);
    fs::create_symlink(folder.path() / "missing.mp4", folder.path() / "dangling.mp4");
    EXPECT_EQ(platform::file_facts(folder.path() / "dangling.mp4"), std::nullopt);
}

// A file keeps its identity through a rename and a change of name's folder on one disk; a copy,
// a link to it, a folder and nothing have another, or none.
TEST(RegularFileIdentity, FollowsTheFileNotItsName)
{
    test::TempDir folder;
    fs::path const file = folder.path() / "recording.mp4";
    std::ofstream(file, std::ios::binary) << std::string(2048, 'v');
    auto const identity = platform::regular_file_identity(file);
    ASSERT_TRUE(identity.is_ok() && identity.value());
    EXPECT_EQ(identity.value()->size_bytes, 2048u);

    fs::create_directories(folder.path() / "output");
    fs::rename(file, folder.path() / "output" / "vimlo-a.mp4");
    EXPECT_EQ(platform::regular_file_identity(folder.path() / "output" / "vimlo-a.mp4").value(), identity.value());
    // The renamed file still exists at this point, so the two are compared while both are on the
    // disk.
    fs::copy_file(folder.path() / "output" / "vimlo-a.mp4", file);
    EXPECT_NE(platform::regular_file_identity(file).value(), identity.value()) << "a copy is another file";

    fs::create_symlink(folder.path() / "output" / "vimlo-a.mp4", folder.path() / "link.mp4");
    // All four succeed with an empty answer instead of an error, even where the parent folder is
    // missing. The link leads to a regular file and still has no identity, unlike in file_facts,
    // which follows it.
    for (auto const& none : { folder.path() / "link.mp4", folder.path() / "output", folder.path() / "missing.mp4",
             folder.path() / "missing" / "below.mp4" }) {
        auto const answer = platform::regular_file_identity(none);
        ASSERT_TRUE(answer.is_ok()) << none;
        EXPECT_EQ(answer.value(), std::nullopt) << none;
    }

    auto const output = platform::folder_identity(folder.path() / "output");
    ASSERT_TRUE(output.is_ok());
    // Only the device is compared, since these are two different folders.
    EXPECT_EQ(output.value().device, platform::folder_identity(folder.path()).value().device) << "one disk";
    EXPECT_TRUE(platform::folder_identity(file).is_error()) << "a file is not a folder";
}

} // namespace
} // namespace vimlo
