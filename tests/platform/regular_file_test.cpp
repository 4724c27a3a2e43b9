/*
 * Checks that a bounded read of a named entry gives either the whole content of a regular file or
 * one exact errno. Each row of the table puts one kind of entry under a name in a fresh folder,
 * and a single test body reads it twice, by path and through the opened folder, expecting the same
 * answer from both. Separate tests cover ownership, and their steps that give something to another
 * user run only as root.
 */
#include "platform/regular_file.h"

#include "platform/own_folder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// Small enough for rows on either side of the limit: 16 bytes are read, 17 are refused with EFBIG.
constexpr std::uint64_t bound = 16;

struct ReadCase {
    char const* what;
    // Puts something under `name` in the folder; `outside` is a folder beside it with a file of
    // the user's own, notes.txt.
    std::function<void(fs::path const& name, fs::path const& outside)> put;
    platform::Owner owner;
    // A present but empty string is a read that succeeds with no bytes, which is not the same as
    // nullopt.
    std::optional<std::string> bytes; // what is read; none: refused with `error`
    int error;
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name in its messages;
// without it the struct would be printed as raw bytes.
void PrintTo(ReadCase const& value, std::ostream* out)
{
    *out << value.what;
}

void write(fs::path const& file, std::string const& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // anyone reads the file.
    std::ofstream(file, std::ios::binary) << bytes;
}

class BoundedRead : public testing::TestWithParam<ReadCase> { };

// Whatever stands under the name, the read answers at once: it never follows a link, never
// waits on a pipe, never reads a device, and never holds more than its bound.
TEST_P(BoundedRead, ReadsOnlyAWholeRegularFileWithinItsBound)
{
    test::TempDir root;
    auto const outside = root.path() / "outside";
    auto const folder = root.path() / "folder";
    fs::create_directories(outside);
    fs::create_directories(folder);
    write(outside / "notes.txt", "the user's notes");
    GetParam().put(folder / "record", outside);

    auto const by_path = platform::read_regular_file(folder / "record", bound, GetParam().owner);
    auto const held = platform::OwnFolder::open(folder);
    // The result and what it holds can each be empty, so both are checked before held.value() is
    // dereferenced below.
    ASSERT_TRUE(held.is_ok() && held.value());
    auto const through_folder = held.value()->read_file("record", bound, GetParam().owner);

    for (auto const* read : { &by_path, &through_folder }) {
        if (GetParam().bytes) {
            // The streamed text is evaluated only if the assertion fails, so error() is asked only
            // of a result that has one.
            ASSERT_TRUE(read->is_ok()) << read->error().text();
            EXPECT_EQ(read->value(), *GetParam().bytes);
        } else {
            ASSERT_TRUE(read->is_error()) << "read " << read->value().size() << " bytes";
            EXPECT_EQ(read->error(), AppError::io(GetParam().error)) << read->error().text();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, BoundedRead,
    testing::Values(
        ReadCase { "a_file_within_the_bound", [](auto const& name, auto const&) { write(name, "step named\n"); },
            platform::Owner::Anyone, "step named\n", 0 },
        ReadCase { "a_file_of_just_the_bound", [](auto const& name, auto const&) { write(name, std::string(bound, 'x')); },
            platform::Owner::ThisUser, std::string(bound, 'x'), 0 },
        ReadCase { "an_empty_file", [](auto const& name, auto const&) { write(name, ""); }, platform::Owner::Anyone, "", 0 },
        ReadCase { "a_byte_past_the_bound", [](auto const& name, auto const&) { write(name, std::string(bound + 1, 'x')); },
            platform::Owner::Anyone, std::nullopt, EFBIG },
        ReadCase { "a_sparse_file_of_two_gigabytes",
            [](auto const& name, auto const&) {
                write(name, "");
                // resize_file needs a file that exists, hence the empty write first. It sets the
                // length without writing data: 2 << 30 is 2147483648, one more than a signed
                // 32-bit integer can hold.
                fs::resize_file(name, std::uint64_t { 2 } << 30);
            },
            platform::Owner::Anyone, std::nullopt, EFBIG },
        ReadCase { "a_link_to_the_users_notes",
            [](auto const& name, auto const& outside) { fs::create_symlink(outside / "notes.txt", name); },
            platform::Owner::Anyone, std::nullopt, ELOOP },
        ReadCase { "a_link_to_an_endless_device",
            [](auto const& name, auto const&) { fs::create_symlink("/dev/zero", name); }, platform::Owner::Anyone,
            std::nullopt, ELOOP },
        ReadCase { "a_pipe_no_one_writes", [](auto const& name, auto const&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
            platform::Owner::Anyone, std::nullopt, ENXIO },
        ReadCase { "a_folder", [](auto const& name, auto const&) { fs::create_directory(name); }, platform::Owner::Anyone,
            std::nullopt, EISDIR },
        ReadCase { "nothing", [](auto const&, auto const&) {}, platform::Owner::Anyone, std::nullopt, ENOENT }),
    [](auto const& info) { return std::string(info.param.what); });

// A file another user put there is refused where only the user's own are read, and read where
// anyone's may be.
TEST(BoundedRead, AFileOfAnotherUsersIsRefusedWhereOnlyTheUsersOwnAreRead)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    test::TempDir root;
    auto const file = root.path() / "placing";
    write(file, "theirs");
    // Root can still read the file after this, so the refusal below has to come from comparing
    // owners and not from the permission bits.
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);

    auto const refused = platform::read_regular_file(file, bound, platform::Owner::ThisUser);
    ASSERT_TRUE(refused.is_error());
    EXPECT_EQ(refused.error(), AppError::io(EPERM));
    EXPECT_EQ(platform::read_regular_file(file, bound, platform::Owner::Anyone).value(), "theirs");
}

TEST(BoundedRead, TheOwnerOfAFolderIsToldFromItsDescriptor)
{
    test::TempDir root;
    auto const mine = platform::OwnFolder::make(root.path() / "mine");
    ASSERT_TRUE(mine.is_ok());
    EXPECT_EQ(mine.value().is_this_users().value(), true);
    // What stands above holds for whichever user runs the test; only giving the folder away needs
    // root, so other users end here with a pass and not a skip.
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown((root.path() / "mine").c_str(), 65534, 65534), 0);
    // The same open object is asked again after the owner changed by path, so an answer remembered
    // from when the folder was made would fail here.
    EXPECT_EQ(mine.value().is_this_users().value(), false);
}

} // namespace
} // namespace vimlo
