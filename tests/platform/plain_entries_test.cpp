// What a name itself is, looked at and opened without following a link: a recording, or a side
// file, is a regular file under its name and nothing else, and nothing else is ever opened.

#include "platform/file_facts.h"
#include "platform/own_folder.h"
#include "platform/regular_file.h"
#include "support/open_watch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <ostream>
#include <sys/stat.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

struct EntryCase {
    char const* what;
    // Puts something under `name`; `outside` is a folder beside it with notes.txt (5 bytes) and a
    // pipe no one writes.
    std::function<void(fs::path const& name, fs::path const& outside)> put;
    std::optional<bool> regular; // none: no facts at all
    int open_error; // what RegularFile::open refusing links answers; 0: it opens
};

void PrintTo(EntryCase const& value, std::ostream* out) { *out << value.what; }

class PlainEntry : public testing::TestWithParam<EntryCase> { };

// The facts are those of the entry itself, and only a regular file under the name is opened: a
// link is refused whatever it names, and neither it nor a pipe or what it leads to is opened.
TEST_P(PlainEntry, IsTheNameItself)
{
    test::TempDir root;
    auto const outside = root.path() / "outside";
    auto const folder = root.path() / "folder";
    fs::create_directories(outside);
    fs::create_directories(folder);
    std::ofstream(outside / "notes.txt") << "notes";
    ASSERT_EQ(::mkfifo((outside / "pipe").c_str(), 0600), 0);
    GetParam().put(folder / "entry", outside);
    auto const held = platform::OwnFolder::open(folder);
    ASSERT_TRUE(held.is_ok() && held.value());
    test::OpenWatch watch({ outside, folder });

    auto const facts = held.value()->facts_of("entry");
    auto const opened = platform::RegularFile::open(folder / "entry", platform::Links::Refuse);

    ASSERT_EQ(facts.has_value(), GetParam().regular.has_value());
    if (facts)
        EXPECT_EQ(facts->regular, *GetParam().regular);
    if (GetParam().open_error == 0) {
        ASSERT_TRUE(opened.is_ok()) << opened.error().text();
        EXPECT_EQ(opened.value().size_bytes(), facts->size_bytes);
    } else {
        ASSERT_TRUE(opened.is_error());
        EXPECT_EQ(opened.error(), AppError::io(GetParam().open_error)) << opened.error().text();
    }
    auto const only_itself = GetParam().open_error == 0 ? std::vector<std::string> { (folder / "entry").string() } : std::vector<std::string> {};
    EXPECT_EQ(watch.opened(), only_itself);
}

INSTANTIATE_TEST_SUITE_P(Entries, PlainEntry,
    testing::Values(
        EntryCase { "a_regular_file", [](auto const& name, auto const&) { std::ofstream(name) << "a recording"; }, true, 0 },
        EntryCase { "a_link_to_a_regular_file", [](auto const& name, auto const& outside) { fs::create_symlink(outside / "notes.txt", name); },
            false, ELOOP },
        EntryCase { "a_link_to_a_pipe", [](auto const& name, auto const& outside) { fs::create_symlink(outside / "pipe", name); }, false,
            ELOOP },
        EntryCase { "a_link_to_a_device", [](auto const& name, auto const&) { fs::create_symlink("/dev/zero", name); }, false, ELOOP },
        EntryCase { "a_link_that_leads_nowhere", [](auto const& name, auto const& outside) { fs::create_symlink(outside / "gone", name); },
            false, ELOOP },
        EntryCase { "a_pipe", [](auto const& name, auto const&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); }, false, ENXIO },
        EntryCase { "a_folder", [](auto const& name, auto const&) { fs::create_directory(name); }, false, EISDIR },
        EntryCase { "nothing", [](auto const&, auto const&) {}, std::nullopt, ENOENT }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(PlainEntry, OnlyANameOfTheFolderIsLookedAt)
{
    test::TempDir root;
    std::ofstream(root.path() / "notes.txt") << "notes";
    fs::create_directories(root.path() / "folder");
    auto const held = platform::OwnFolder::open(root.path() / "folder");
    ASSERT_TRUE(held.is_ok() && held.value());
    for (auto const* name : { "../notes.txt", "", ".", "..", "/etc/passwd" })
        EXPECT_EQ(held.value()->facts_of(name), std::nullopt) << name;
}

struct HeldCase {
    char const* text;
    bool held;
};

class HeldPath : public testing::TestWithParam<HeldCase> { };

TEST_P(HeldPath, IsAPathThroughADescriptor)
{
    EXPECT_EQ(platform::is_held_path(GetParam().text), GetParam().held);
}

INSTANTIATE_TEST_SUITE_P(Texts, HeldPath,
    testing::Values(HeldCase { "/proc/self/fd/7", true }, HeldCase { "/proc/self/fd/12/seg-000.mp4", true },
        HeldCase { "/proc/self/fd/", false }, HeldCase { "/proc/self/fd/x", false }, HeldCase { "/proc/self/fd/7x", false },
        HeldCase { "/proc/self/fdinfo/7", false }, HeldCase { "/home/me/proc/self/fd/7", false }, HeldCase { "", false }),
    [](auto const& info) { return "case_" + std::to_string(info.index); });

} // namespace
} // namespace vimlo
