#include "platform/own_folder.h"

#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

struct LockedEntry {
    char const* what;
    // Puts something under `name`; `outside` is a folder beside it with a file of the user's own,
    // notes.txt.
    std::function<void(fs::path const& name, fs::path const& outside)> put;
    int error; // 0: the file is locked
};

void PrintTo(LockedEntry const& value, std::ostream* out)
{
    *out << value.what;
}

class LockedFile : public testing::TestWithParam<LockedEntry> { };

// A work folder's lock is taken through the folder: whatever else stands under its name is
// refused at once (never waited on, never followed), and stays as it is; a file locked once is
// not locked again while its descriptor lives.
TEST_P(LockedFile, IsOnlyARegularFileOfTheFolderItself)
{
    test::TempDir root;
    auto const outside = root.path() / "outside";
    auto const folder = root.path() / "folder";
    fs::create_directories(outside);
    fs::create_directories(folder);
    std::ofstream(outside / "notes.txt") << "the user's notes";
    if (GetParam().put)
        GetParam().put(folder / "session.lock", outside);
    auto const held = platform::OwnFolder::open(folder);
    ASSERT_TRUE(held.is_ok() && held.value());

    auto const lock = held.value()->lock_file("session.lock", platform::LockFile::MayExist);

    if (GetParam().error == 0) {
        ASSERT_TRUE(lock.is_ok()) << lock.error().text();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "session.lock")));
        auto const again = held.value()->lock_file("session.lock", platform::LockFile::MayExist);
        ASSERT_TRUE(again.is_error()) << "a lock held is not taken twice";
        EXPECT_EQ(again.error(), AppError::io(EWOULDBLOCK)) << again.error().text();
        EXPECT_TRUE(held.value()->lock_file("session.lock", platform::LockFile::MustBeNew).is_error());
    } else {
        ASSERT_TRUE(lock.is_error());
        EXPECT_EQ(lock.error(), AppError::io(GetParam().error)) << lock.error().text();
    }
    EXPECT_EQ(test::names_in(outside), std::set<std::string> { "notes.txt" });
    EXPECT_EQ(test::read_bytes(outside / "notes.txt"), "the user's notes");
}

INSTANTIATE_TEST_SUITE_P(Entries, LockedFile,
    testing::Values(LockedEntry { "none_yet", {}, 0 },
        LockedEntry { "a_file_of_the_folders", [](auto const& name, auto const&) { std::ofstream(name) << ""; }, 0 },
        LockedEntry { "a_link_to_a_file_elsewhere",
            [](auto const& name, auto const& outside) { fs::create_symlink(outside / "notes.txt", name); }, ELOOP },
        LockedEntry { "a_link_leading_nowhere",
            [](auto const& name, auto const& outside) { fs::create_symlink(outside / "missing", name); }, ELOOP },
        LockedEntry { "a_pipe", [](auto const& name, auto const&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, ENXIO },
        LockedEntry { "a_folder", [](auto const& name, auto const&) { fs::create_directories(name); }, ENXIO }),
    [](auto const& info) { return std::string(info.param.what); });

// An empty folder goes only while its name still stands for the folder known: a link put under
// the name, or another folder, stays, and what the link leads to is left as it was.
TEST(OwnFolder, AnEmptyFolderGoesOnlyWhileItsNameIsTheFolderKnown)
{
    test::TempDir root;
    auto const around = platform::OwnFolder::hold(root.path());
    ASSERT_TRUE(around.is_ok());
    auto const outside = root.path() / "outside";
    fs::create_directories(outside);
    auto const work = around.value().make_folder("work");
    ASSERT_TRUE(work.is_ok());
    auto const known = work.value().identity();
    ASSERT_TRUE(known.is_ok());

    fs::rename(root.path() / "work", root.path() / "moved");
    fs::create_directory_symlink(outside, root.path() / "work");
    EXPECT_EQ(around.value().remove_empty_folder("work", known.value()).value(), false) << "a link stands under the name";
    EXPECT_TRUE(fs::is_symlink(root.path() / "work"));
    fs::remove(root.path() / "work");
    fs::create_directory(root.path() / "work");
    EXPECT_EQ(around.value().remove_empty_folder("work", known.value()).value(), false) << "another folder has the name";
    EXPECT_TRUE(fs::is_directory(root.path() / "work"));
    fs::remove(root.path() / "work");
    EXPECT_EQ(around.value().remove_empty_folder("work", known.value()).value(), false) << "nothing has the name";

    fs::rename(root.path() / "moved", root.path() / "work");
    EXPECT_EQ(around.value().remove_empty_folder("work", known.value()).value(), true);
    EXPECT_EQ(test::names_in(root.path()), std::set<std::string> { "outside" });
    EXPECT_TRUE(test::names_in(outside).empty());
    EXPECT_TRUE(around.value().remove_empty_folder("../outside", known.value()).is_error()) << "a name, never a path";
}

// The owner of an entry is the entry's own, a link's too, whatever it leads to.
TEST(OwnFolder, AnEntrysOwnerIsThatOfTheEntryItself)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give an entry to another user";
    test::TempDir root;
    std::ofstream(root.path() / "mine.mp4") << "mine";
    fs::create_symlink(root.path() / "mine.mp4", root.path() / "theirs.mp4");
    ASSERT_EQ(::lchown((root.path() / "theirs.mp4").c_str(), 65534, 65534), 0);
    auto const around = platform::OwnFolder::hold(root.path());
    ASSERT_TRUE(around.is_ok());

    EXPECT_EQ(around.value().entry_is_this_users("mine.mp4").value(), std::optional<bool>(true));
    EXPECT_EQ(around.value().entry_is_this_users("theirs.mp4").value(), std::optional<bool>(false));
    EXPECT_EQ(around.value().entry_is_this_users("missing.mp4").value(), std::optional<bool> {});
    EXPECT_TRUE(around.value().entry_is_this_users("../mine.mp4").is_error()) << "a name, never a path";
}

// An open file is known as it is, wherever its name has gone.
TEST(OwnFolder, AnOpenFilesIdentityIsItsOwnWhereverItsNameHasGone)
{
    test::TempDir root;
    std::ofstream(root.path() / "record") << "step named\n";
    auto const around = platform::OwnFolder::hold(root.path());
    ASSERT_TRUE(around.is_ok());
    auto const before = around.value().identity_of("record");
    ASSERT_TRUE(before.is_ok() && before.value());
    auto const lock = around.value().lock_file("record", platform::LockFile::MayExist);
    ASSERT_TRUE(lock.is_ok());

    fs::rename(root.path() / "record", root.path() / "moved");
    std::ofstream(root.path() / "record") << "another\n";

    auto const identity = platform::file_identity(lock.value());
    ASSERT_TRUE(identity.is_ok()) << identity.error().text();
    EXPECT_EQ(identity.value(), *before.value());
    EXPECT_NE(identity.value(), *around.value().identity_of("record").value());
}

} // namespace
} // namespace vimlo
