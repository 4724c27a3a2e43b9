// The session folder's file operations: a folder of a new name, a rename that never replaces,
// a file put under a name only when it is free, and the lock that tells a live session's folder
// from an abandoned one.
#include "platform/file_io.h"

#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

TEST(UniqueFolder, IsNewAndNamedAfterThePrefix)
{
    test::TempDir parent;
    auto const first = platform::create_unique_folder(parent.path(), ".start-");
    auto const second = platform::create_unique_folder(parent.path(), ".start-");
    // The streamed text is evaluated only when the check fails, so error() is not called on a
    // success.
    ASSERT_TRUE(first.is_ok()) << first.error().text();
    ASSERT_TRUE(second.is_ok()) << second.error().text();
    // The same prefix in the same parent must still give two names, with the first folder still in
    // place.
    EXPECT_NE(first.value(), second.value());
    EXPECT_TRUE(fs::is_directory(first.value()));
    EXPECT_EQ(first.value().parent_path(), parent.path());
    EXPECT_TRUE(first.value().filename().string().starts_with(".start-"));
    EXPECT_TRUE(platform::create_unique_folder(parent.path() / "missing", ".start-").is_error());
}

TEST(RenameUnlessTaken, MovesOntoAFreeNameOnlyAndNeverReplaces)
{
    test::TempDir parent;
    fs::create_directory(parent.path() / "from");
    std::ofstream(parent.path() / "from" / "kept") << "x";
    // Left empty on purpose of the check: a plain POSIX rename replaces an empty folder without
    // complaint, so only a rename that refuses taken names passes.
    fs::create_directory(parent.path() / "taken");

    auto const onto_taken = platform::rename_unless_taken(parent.path() / "from", parent.path() / "taken");
    ASSERT_TRUE(onto_taken.is_ok()) << onto_taken.error().text();
    // A taken name is a normal answer, false, and not an error. The source must then still be
    // whole.
    EXPECT_FALSE(onto_taken.value());
    EXPECT_TRUE(fs::exists(parent.path() / "from" / "kept"));

    auto const onto_free = platform::rename_unless_taken(parent.path() / "from", parent.path() / "free");
    ASSERT_TRUE(onto_free.is_ok()) << onto_free.error().text();
    EXPECT_TRUE(onto_free.value());
    EXPECT_TRUE(fs::exists(parent.path() / "free" / "kept"));

    // A missing source is an error, so false can be read as "the name is taken" and nothing else.
    EXPECT_TRUE(platform::rename_unless_taken(parent.path() / "gone", parent.path() / "other").is_error());
}

struct TakenName {
    char const* what;
    std::function<void(fs::path const&)> put; // what holds the name before the file is made
};

class CreateFileWhole : public testing::TestWithParam<TakenName> { };

// A name that any entry holds is never written over, nor written through: the answer is false,
// what was there stays as it was, and no hidden file is left in the folder.
TEST_P(CreateFileWhole, LeavesATakenNameAsItWas)
{
    test::TempDir parent;
    auto const name = parent.path() / "clip.mp4.cursor.json";
    GetParam().put(name);
    // symlink_status looks at the entry itself. Following the link that leads nowhere would report
    // that nothing is there, and the comparison below could not tell a kept link from a removed
    // one.
    auto const before = fs::symlink_status(name).type();

    auto const created = platform::create_file_whole(name, "ours");

    ASSERT_TRUE(created.is_ok()) << created.error().text();
    EXPECT_FALSE(created.value());
    EXPECT_EQ(fs::symlink_status(name).type(), before);
    // Only the regular file has contents to compare; for the link and the folder the unchanged
    // kind has to do.
    if (fs::is_regular_file(fs::symlink_status(name))) {
        EXPECT_EQ(test::read_bytes(name), "theirs");
    }
    // This is where the planted link points, so a write that followed the link would create it.
    EXPECT_FALSE(fs::exists(parent.path() / "target")) << "nothing written through a link";
    // The count includes hidden entries, so a leftover temporary file would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(parent.path()), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Holders, CreateFileWhole,
    testing::Values(TakenName { "a_file", [](fs::path const& name) { std::ofstream(name) << "theirs"; } },
        TakenName { "a_link_that_leads_nowhere", [](fs::path const& name) { fs::create_symlink(name.parent_path() / "target", name); } },
        TakenName { "a_folder", [](fs::path const& name) { fs::create_directory(name); } }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(CreateFileWhole, PutsTheBytesUnderAFreeName)
{
    test::TempDir parent;
    auto const name = parent.path() / "clip.mp4.cursor.json";
    auto const created = platform::create_file_whole(name, "ours");
    ASSERT_TRUE(created.is_ok()) << created.error().text();
    EXPECT_TRUE(created.value());
    EXPECT_EQ(test::read_bytes(name), "ours");
    EXPECT_EQ(std::distance(fs::directory_iterator(parent.path()), fs::directory_iterator()), 1) << "no hidden file left";
    // A missing parent folder is an error, kept apart from the false that a taken name gives.
    EXPECT_TRUE(platform::create_file_whole(parent.path() / "missing" / "x", "ours").is_error());
}

TEST(LockFile, OneHolderAtATimeAndFreeOnceClosed)
{
    test::TempDir folder;
    auto const path = folder.path() / "session.lock";
    // The result has to stay alive through the checks below, because the lock lasts only while it
    // is open.
    auto held = platform::lock_file(path, platform::LockFile::MustBeNew);
    ASSERT_TRUE(held.is_ok()) << held.error().text();

    EXPECT_TRUE(platform::lock_file(path, platform::LockFile::MustBeNew).is_error()); // it exists now
    // MayExist accepts the existing file, so only the held lock can make this fail. The attempt
    // comes from the process that already holds it, so the lock must conflict between separate
    // opens; a classic fcntl record lock would not.
    auto const second = platform::lock_file(path, platform::LockFile::MayExist);
    ASSERT_TRUE(second.is_error());
    EXPECT_NE(second.error().text().find("(os error"), std::string::npos) << second.error().text();

    held.value().close();
    // The file is still there after the close, so this shows that the lock and not the file marks
    // a live session.
    EXPECT_TRUE(platform::lock_file(path, platform::LockFile::MayExist).is_ok());
}

TEST(FolderTakesWrites, LeavesNothingBehindAndNamesAMissingFolder)
{
    test::TempDir folder;
    auto const written = platform::check_folder_takes_writes(folder.path());
    EXPECT_TRUE(written.is_ok()) << written.error().text();
    // Whatever the check writes to try the folder has to be gone again when it returns.
    EXPECT_TRUE(fs::is_empty(folder.path()));

    auto const missing = platform::check_folder_takes_writes(folder.path() / "missing");
    ASSERT_TRUE(missing.is_error());
    // Error 2 is ENOENT on Linux, so the text names the missing folder as the cause and not a lack
    // of permission.
    EXPECT_NE(missing.error().text().find("(os error 2)"), std::string::npos) << missing.error().text();
}

} // namespace
} // namespace vimlo
