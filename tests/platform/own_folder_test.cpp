#include "platform/own_folder.h"

#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// A link standing under the folder's name (to another folder of the user's) is never made into
// the program's folder: nothing is written through it, and nothing of that other folder goes.
TEST(OwnFolder, ALinkUnderItsNameIsRefusedAndWhatItLeadsToIsLeftAlone)
{
    test::TempDir root;
    auto const elsewhere = root.path() / "elsewhere";
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "recording.mp4") << "theirs";
    auto const name = root.path() / ".vimlo-placing-803-1b2c3d";
    fs::create_directory_symlink(elsewhere, name);

    EXPECT_TRUE(platform::OwnFolder::make(name).is_error());
    EXPECT_TRUE(platform::OwnFolder::open(name).is_error());
    EXPECT_TRUE(platform::remove_own_folder(name).is_error());

    EXPECT_TRUE(fs::is_symlink(name));
    EXPECT_EQ(test::names_in(elsewhere), std::set<std::string> { "recording.mp4" });
    EXPECT_EQ(test::read_bytes(elsewhere / "recording.mp4"), "theirs");
}

// Files go in and out through the folder itself: a copy is whole and never replaces an entry,
// a rename never takes a name that is there, and the removal takes the files with the folder.
TEST(OwnFolder, MovesFilesInAndOutWithoutReplacingAndGoesWithWhatItHolds)
{
    test::TempDir root;
    auto const source = root.path() / "made.mp4";
    std::ofstream(source) << std::string(5000, 'v');
    auto folder = platform::OwnFolder::make(root.path() / "holder");
    ASSERT_TRUE(folder.is_ok()) << folder.error().text();
    auto again = platform::OwnFolder::make(root.path() / "holder");
    ASSERT_TRUE(again.is_ok()) << "a real folder of that name is used again";

    auto const root_folder = platform::OwnFolder::hold(root.path());
    ASSERT_TRUE(root_folder.is_ok());
    auto const& around = root_folder.value();
    ASSERT_TRUE(folder.value().copy_in(around, "made.mp4", "recording.mp4").is_ok());
    EXPECT_TRUE(folder.value().copy_in(around, "made.mp4", "recording.mp4").is_error()) << "an entry of the name is never replaced";
    auto const identity = folder.value().identity_of("recording.mp4");
    ASSERT_TRUE(identity.is_ok() && identity.value());
    EXPECT_EQ(identity.value()->size_bytes, 5000u);
    EXPECT_TRUE(folder.value().identity_of("../made.mp4").is_error()) << "a name, never a path";

    std::ofstream(root.path() / "taken.mp4") << "taken";
    EXPECT_EQ(folder.value().move_to("recording.mp4", around, "taken.mp4").value(), false);
    EXPECT_EQ(test::read_bytes(root.path() / "taken.mp4"), "taken");
    ASSERT_EQ(folder.value().move_to("recording.mp4", around, "vimlo-1.mp4").value(), true);
    EXPECT_EQ(platform::regular_file_identity(root.path() / "vimlo-1.mp4").value(), identity.value());
    ASSERT_EQ(around.move_to("vimlo-1.mp4", folder.value(), "recording.mp4").value(), true);
    EXPECT_EQ(folder.value().identity_of("recording.mp4").value(), identity.value());
    EXPECT_TRUE(folder.value().move_to("recording.mp4", around, "../up.mp4").is_error()) << "a name, never a path";

    ASSERT_TRUE(around.remove_folder("holder").is_ok());
    EXPECT_EQ(test::names_in(root.path()), (std::set<std::string> { "made.mp4", "taken.mp4" }));
    EXPECT_TRUE(around.remove_folder("holder").is_ok()) << "nothing to do";
}

// The output folder is the user's and may be reached through a link of theirs; once it is held,
// the names given there go where it led when it was held, whatever the link leads to since.
TEST(OwnFolder, AHeldFolderStaysWhereItsPathLedWhenItWasHeld)
{
    test::TempDir root;
    auto const videos = root.path() / "videos";
    auto const elsewhere = root.path() / "elsewhere";
    fs::create_directories(videos);
    fs::create_directories(elsewhere);
    auto const link = root.path() / "Vimlo";
    fs::create_directory_symlink(videos, link);
    auto const output = platform::OwnFolder::hold(link);
    ASSERT_TRUE(output.is_ok()) << output.error().text();
    auto const work = platform::OwnFolder::make(root.path() / "work");
    ASSERT_TRUE(work.is_ok());
    std::ofstream(root.path() / "work" / "recording.mp4") << "made";

    fs::remove(link);
    fs::create_directory_symlink(elsewhere, link);
    ASSERT_EQ(work.value().move_to("recording.mp4", output.value(), "vimlo-1.mp4").value(), true);

    EXPECT_EQ(test::names_in(videos), std::set<std::string> { "vimlo-1.mp4" });
    EXPECT_TRUE(test::names_in(elsewhere).empty()) << "nothing goes where the link leads now";
    EXPECT_TRUE(platform::OwnFolder::hold(root.path() / "missing").is_error());
}

} // namespace
} // namespace vimlo
