// Files made for the program's own use and put in place whole, and files that must be plain
// files: looked at and read without following a link or waiting on a pipe.
#include "platform/regular_file.h"
#include "platform/temporary_file.h"

#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <set>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::EntryKind;
using platform::Links;
using platform::RegularFile;
using platform::TemporaryFile;

void write_text(fs::path const& path, std::string const& text) { std::ofstream(path, std::ios::binary) << text; }

// Gives the file itself, not a result, to tests that cannot go on without it. A failure is thrown,
// which GoogleTest reports against the running test; an ASSERT macro would not compile here, as it
// returns nothing from a function that must return a value.
TemporaryFile made(fs::path const& folder, std::string const& prefix = ".a.", std::string const& suffix = ".b")
{
    auto file = TemporaryFile::create(folder, prefix, suffix);
    if (file.is_error())
        throw std::runtime_error(file.error().text());
    return file.release_value();
}

TEST(TemporaryFile, IsANewEmptyFileOfItsOwnNameRemovedWhenItGoes)
{
    test::TempDir folder;
    std::set<fs::path> names;
    {
        // All fifty files exist at the same time, so their names have to differ. The vector
        // relocates its elements as it grows, so an object that has been relocated must leave its
        // file in place for the one that took over.
        std::vector<TemporaryFile> files;
        for (int i = 0; i < 50; ++i)
            files.push_back(made(folder.path(), ".clip.", ".partial.gif"));
        for (auto const& file : files) {
            auto const name = file.path().filename().string();
            EXPECT_EQ(file.path().parent_path(), folder.path());
            EXPECT_TRUE(name.starts_with(".clip.")) << name;
            EXPECT_TRUE(name.ends_with(".partial.gif")) << name;
            // The made part between prefix and suffix is six characters long: 6 + 6 + 12 = 24 for
            // these names.
            EXPECT_EQ(name.size(), std::string(".clip.").size() + 6 + std::string(".partial.gif").size());
            EXPECT_EQ(fs::file_size(file.path()), 0u);
            names.insert(file.path());
        }
        // The set drops duplicates, so 50 entries mean that no name was given twice.
        EXPECT_EQ(names.size(), 50u);
    }
    // The inner scope has ended, so the fifty objects are destroyed and their files must be gone
    // with them.
    EXPECT_TRUE(fs::is_empty(folder.path()));
    EXPECT_TRUE(TemporaryFile::create(folder.path() / "missing", ".a.", ".b").is_error());
}

// `prepare` decides what stands at the destination before the move. `elsewhere` is a file that
// already exists, which a row may link to and whose content the tests compare afterwards.
struct DestinationCase {
    char const* name;
    std::function<void(fs::path const& destination, fs::path const& elsewhere)> prepare;
};

// The rows are shared by both TEST_P bodies of this name, so a new row is run through move_over
// and move_over_or_keep alike.
class MoveOver : public testing::TestWithParam<DestinationCase> { };

// Whatever held the name is replaced whole; a link's target is never written.
TEST_P(MoveOver, PutsTheFileInTheDestinationsPlace)
{
    test::TempDir folder;
    auto const destination = folder.path() / "out.mp4";
    auto const elsewhere = folder.path() / "elsewhere.bin";
    write_text(elsewhere, "someone else's file");
    GetParam().prepare(destination, elsewhere);
    auto file = made(folder.path());
    write_text(file.path(), "new content");

    ASSERT_TRUE(file.move_over(destination).is_ok());

    // is_symlink looks at the name itself, so this fails if the link was kept and written through
    // instead of being replaced.
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_EQ(test::read_bytes(destination), "new content");
    EXPECT_EQ(test::read_bytes(elsewhere), "someone else's file");
    // The two entries are out.mp4 and elsewhere.bin; a third would be the temporary name left
    // behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

INSTANTIATE_TEST_SUITE_P(Destinations, MoveOver,
    testing::Values(DestinationCase { "nothing", [](fs::path const&, fs::path const&) { } },
        DestinationCase { "an_earlier_file", [](fs::path const& destination, fs::path const&) { write_text(destination, "earlier"); } },
        DestinationCase { "a_link", [](fs::path const& destination, fs::path const& elsewhere) { fs::create_symlink(elsewhere, destination); } }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(MoveOverFailing, LeavesTheDestinationAsItWasAndRemovesTheFile)
{
    test::TempDir folder;
    auto const destination = folder.path() / "taken";
    fs::create_directory(destination);
    write_text(destination / "inside", "kept");
    auto file = made(folder.path());
    auto const path = file.path();

    auto const moved = file.move_over(destination);

    ASSERT_TRUE(moved.is_error());
    // Renaming a file onto a folder gives EISDIR, number 21 on Linux. The file inside shows that
    // the folder was not emptied to make room.
    EXPECT_EQ(moved.error().text(), "Is a directory (os error 21)");
    EXPECT_EQ(test::read_bytes(destination / "inside"), "kept");
    // `file` is still alive here, so the failed move itself must have removed the file, without
    // waiting for the destructor.
    EXPECT_FALSE(fs::exists(path));
}

TEST(MoveOverFailing, RefusesWhenSomethingElseTookTheFilesName)
{
    test::TempDir folder;
    auto const destination = folder.path() / "out.mp4";
    write_text(destination, "earlier");
    auto const elsewhere = folder.path() / "elsewhere.bin";
    write_text(elsewhere, "someone else's file");
    auto file = made(folder.path());
    auto const path = file.path();
    fs::remove(path);
    // The object's name now leads to something it did not make. A move that went by the name alone
    // would put this link at the destination and report success.
    fs::create_symlink(elsewhere, path);

    EXPECT_TRUE(file.move_over(destination).is_error());

    EXPECT_EQ(test::read_bytes(destination), "earlier");
    EXPECT_TRUE(fs::is_symlink(path)) << "what took the name is left alone";
    EXPECT_EQ(test::read_bytes(elsewhere), "someone else's file");
}

// A still that the next use makes again takes the name the same way, and says where it is.
TEST_P(MoveOver, PutsAStillInTheDestinationsPlaceAndAnswersIt)
{
    test::TempDir folder;
    auto const destination = folder.path() / "vimlo-region.bmp";
    auto const elsewhere = folder.path() / "elsewhere.bin";
    write_text(elsewhere, "someone else's file");
    GetParam().prepare(destination, elsewhere);
    auto file = made(folder.path(), "vimlo-region.", ".bmp");
    ASSERT_TRUE(file.write("new content").is_ok());

    auto const placed = file.move_over_or_keep(destination);

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    // When the destination can be taken, the answer is the destination and not the made name.
    EXPECT_EQ(placed.value(), destination);
    EXPECT_FALSE(fs::is_symlink(destination));
    EXPECT_EQ(test::read_bytes(destination), "new content");
    EXPECT_EQ(test::read_bytes(elsewhere), "someone else's file");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
}

// In a folder with the sticky bit only an entry's owner may replace it: run as uid 65534 in a
// child of its own, the still beside root's link keeps its own name, whole, and stays when its
// object goes; the file the link leads to (one 65534 may write) is never touched.
TEST(MoveOverOrKeep, KeepsItsOwnNameWhereTheNameIsAnotherUsersInAStickyFolder)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    constexpr uid_t nobody = 65534;
    test::TempDir folder;
    // Everyone may create entries here, so the child can make its still, but the sticky bit stops
    // it from replacing the link that root owns.
    fs::permissions(folder.path(), fs::perms::all | fs::perms::sticky_bit);
    auto const destination = folder.path() / "vimlo-region.bmp";
    auto const elsewhere = folder.path() / "elsewhere.bin";
    write_text(elsewhere, "someone else's file");
    ASSERT_EQ(::chown(elsewhere.c_str(), nobody, nobody), 0);
    fs::create_symlink(elsewhere, destination);

    // The child's answer travels back as text through this pipe, because after the fork its
    // memory, and with it any GoogleTest result, is separate from the parent's.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    // The child must leave through _exit. Returning from the test would run its copies of the
    // parent's destructors and carry on as a second test runner.
    if (child == 0) {
        ::close(report[0]);
        // The groups are dropped before the user id, since a process that has given up root may no
        // longer change them. Setting the real, effective and saved ids together leaves no way
        // back to root.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 || ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(2);
        // Declared outside the block so that it outlives `file`: the object is destroyed before
        // the answer is sent, and the parent then sees what is left after that.
        std::string answer;
        {
            auto file = TemporaryFile::create(folder.path(), "vimlo-region.", ".bmp");
            if (file.is_error() || file.value().write("new content").is_error())
                ::_exit(3);
            auto placed = file.value().move_over_or_keep(destination);
            answer = placed.is_ok() ? placed.value().string() : "error: " + placed.error().text();
        }
        bool const told = ::write(report[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(told ? 0 : 4);
    }
    ::close(report[1]);
    std::string answer;
    char buffer[512];
    // The parent's own write end must be closed before this loop, or read would never report the
    // end of the stream. With the child's end as the only one left, read gives 0 once the child
    // has exited.
    for (ssize_t got; (got = ::read(report[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(got));
    ::close(report[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, so a child with a long answer cannot be stuck in
    // write while the parent waits for it.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Exit code 2 means the ids could not be changed, 3 that the still could not be made or
    // written, 4 that the answer was not sent in full.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    // If the move failed, this holds the "error: ..." text, which fails the folder check below and
    // is shown in its message.
    fs::path const kept = answer;
    EXPECT_EQ(kept.parent_path(), folder.path()) << answer;
    // The destination, vimlo-region.bmp, starts this way too. What tells the two apart is the new
    // content read under the kept name while the link still stands.
    EXPECT_TRUE(kept.filename().string().starts_with("vimlo-region.")) << answer;
    EXPECT_EQ(test::read_bytes(kept), "new content");
    EXPECT_TRUE(fs::is_symlink(destination));
    EXPECT_EQ(fs::read_symlink(destination), elsewhere);
    EXPECT_EQ(test::read_bytes(elsewhere), "someone else's file");
}

// Any other refusal is a failure as move_over's: the name stays as it was and nothing is left.
TEST(MoveOverOrKeep, FailsAndLeavesNothingWhereTheNameCannotBeTakenOtherwise)
{
    test::TempDir folder;
    auto const destination = folder.path() / "vimlo-region.bmp";
    // A folder at the name is refused with EISDIR, a different refusal from that of a sticky
    // folder, so keeping the made name does not apply.
    fs::create_directory(destination);
    auto file = made(folder.path(), "vimlo-region.", ".bmp");
    auto const path = file.path();

    auto const placed = file.move_over_or_keep(destination);

    ASSERT_TRUE(placed.is_error());
    EXPECT_EQ(placed.error().text(), "Is a directory (os error 21)");
    EXPECT_TRUE(fs::is_directory(destination));
    EXPECT_FALSE(fs::exists(path));
}

TEST(TemporaryFile, CopiesEveryByteOfARegularFile)
{
    test::TempDir folder;
    auto const source_path = folder.path() / "source";
    std::string bytes;
    // Since 7 is odd, i * 7 cut to a byte takes all 256 values before it repeats (0, 7, ... 252,
    // 3, ...), so NULs, newlines and high bytes all go through the copy. 300000 is 1171 * 256 +
    // 224, so copying in blocks of 256 or a larger power of two ends on a partial one.
    for (int i = 0; i < 300'000; ++i)
        bytes += static_cast<char>(i * 7);
    write_text(source_path, bytes);
    auto source = RegularFile::open(source_path, Links::Refuse);
    ASSERT_TRUE(source.is_ok()) << source.error().text();
    auto file = made(folder.path());

    ASSERT_TRUE(file.copy_from(source.value()).is_ok());
    ASSERT_TRUE(file.move_over(folder.path() / "copy").is_ok());
    EXPECT_EQ(test::read_bytes(folder.path() / "copy"), bytes);
}

// The kinds of entry a name can hold, each made in the test's folder.
struct EntryCase {
    char const* name;
    std::function<void(fs::path const& path, fs::path const& folder)> make;
    EntryKind kind;
    // What entry_at reports, which is above zero here only for the regular file: link_to_a_file
    // expects 0 although its target holds 3 bytes.
    std::uint64_t size;
    bool opens_following_links; // whether RegularFile::open(Links::Follow) succeeds
};

class Entries : public testing::TestWithParam<EntryCase> { };

TEST_P(Entries, AreToldApartWithoutFollowingLinksOrWaiting)
{
    test::TempDir folder;
    auto const path = folder.path() / "entry";
    GetParam().make(path, folder.path());

    // A missing name is a successful answer of kind Missing and not an error, so this holds for
    // that row too.
    auto const entry = platform::entry_at(path);
    ASSERT_TRUE(entry.is_ok()) << entry.error().text();
    EXPECT_EQ(entry.value().kind, GetParam().kind);
    EXPECT_EQ(entry.value().size_bytes, GetParam().size);

    // Never held by a pipe without a writer: the answer comes at once.
    auto opened = std::async(std::launch::async, [&] { return RegularFile::open(path, Links::Follow).is_ok(); });
    // launch::async starts each open on a thread of its own; with a deferred launch, wait_for
    // would never answer ready.
    auto refused = std::async(std::launch::async, [&] { return RegularFile::open(path, Links::Refuse).is_ok(); });
    bool const answered = opened.wait_for(5s) == std::future_status::ready && refused.wait_for(5s) == std::future_status::ready;
    if (!answered) {
        // A future from std::async waits for its task when destroyed, so a stuck open would hang
        // the test even after a failed assertion. Opening the pipe for reading and writing gives
        // it a writer and frees that thread.
        int const writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK); // lets a waiting open through
        ::close(writer);
    }
    ASSERT_TRUE(answered);
    EXPECT_EQ(opened.get(), GetParam().opens_following_links);
    // Refusing links turns away even a link to a plain file: link_to_a_file expects true in the
    // line above and false here.
    EXPECT_EQ(refused.get(), GetParam().kind == EntryKind::RegularFile);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Entries,
    testing::Values(EntryCase { "missing", [](fs::path const&, fs::path const&) { }, EntryKind::Missing, 0, false },
        EntryCase { "regular_file", [](fs::path const& path, fs::path const&) { write_text(path, "12345"); }, EntryKind::RegularFile, 5, true },
        EntryCase { "link_to_a_file",
            [](fs::path const& path, fs::path const& folder) {
                write_text(folder / "target", "123");
                fs::create_symlink(folder / "target", path);
            },
            EntryKind::Link, 0, true },
        EntryCase { "dangling_link", [](fs::path const& path, fs::path const& folder) { fs::create_symlink(folder / "gone", path); },
            EntryKind::Link, 0, false },
        EntryCase { "folder", [](fs::path const& path, fs::path const&) { fs::create_directory(path); }, EntryKind::Folder, 0, false },
        EntryCase { "pipe", [](fs::path const& path, fs::path const&) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, EntryKind::Other, 0,
            false }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(RegularFile, ReadsAtAnOffsetAndFewerBytesAtTheEnd)
{
    test::TempDir folder;
    write_text(folder.path() / "f", "0123456789");
    auto const file = RegularFile::open(folder.path() / "f", Links::Refuse);
    ASSERT_TRUE(file.is_ok());
    EXPECT_EQ(file.value().size_bytes(), 10u);
    EXPECT_EQ(file.value().read_at(3, 4).value(), "3456");
    // Ten bytes are asked for at offset 8, but only two remain before the end at 10.
    EXPECT_EQ(file.value().read_at(8, 10).value(), "89");
    // An offset beyond the end is a success with no bytes, not an error.
    EXPECT_EQ(file.value().read_at(20, 10).value(), "");
}

} // namespace
} // namespace vimlo
