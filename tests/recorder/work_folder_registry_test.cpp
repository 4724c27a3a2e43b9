// The registry of work folders: a session's entry names its folder until the session drops
// it, follows the folder when its output folder is renamed, and goes with the folder.

#include "recorder/work_folder_registry.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <algorithm>
#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so every test starts with an empty root that
// holds both the registry and the output folders. registry() only names a path: creating that
// folder is left to WorkFolderEntry::create.
class Registry : public testing::Test {
protected:
    fs::path registry() const { return m_root.path() / "home" / ".vimlo" / "sessions"; }

    fs::path work_folder(fs::path const& output, std::string const& stamp = "20260101-120000")
    {
        auto const folder = output / (".vimlo-session-" + stamp);
        fs::create_directories(folder);
        return folder;
    }

    // Reads the registry from disk on every call, so the tests see what a later start would find
    // and not what an entry object remembers.
    std::vector<fs::path> folders() const
    {
        std::vector<fs::path> named;
        for (auto const& entry : registered_work_folders(registry()))
            named.push_back(entry.folder);
        return named;
    }

    test::TempDir m_root;
};

TEST_F(Registry, AnEntryNamesItsFolderUntilDropped)
{
    auto const folder = work_folder(m_root.path() / "Videos");
    auto entry = WorkFolderEntry::create(registry(), folder);
    ASSERT_TRUE(entry.is_ok()) << entry.error().text();
    EXPECT_EQ(folders(), std::vector<fs::path> { folder });

    // The work folder still exists here, so the empty list can only come from the drop.
    entry.value().drop();
    EXPECT_TRUE(folders().empty());
    EXPECT_TRUE(fs::is_empty(registry())) << "nothing of the atomic writer left either";
}

TEST_F(Registry, AnEntryThatIsNotDroppedStaysForALaterStart)
{
    auto const folder = work_folder(m_root.path() / "Videos");
    {
        // The inner scope destroys the entry without drop(), and its file has to outlive the
        // object.
        auto entry = WorkFolderEntry::create(registry(), folder);
        ASSERT_TRUE(entry.is_ok());
    }
    EXPECT_EQ(folders(), std::vector<fs::path> { folder });
}

TEST_F(Registry, AnEntryFollowsItsFolderWhenTheOutputFolderIsRenamed)
{
    auto const output = m_root.path() / "Videos";
    auto const folder = work_folder(output);
    {
        auto entry = WorkFolderEntry::create(registry(), folder);
        ASSERT_TRUE(entry.is_ok());
        // The rename happens while the entry is alive, but the listing is read after it is gone,
        // so finding the new path must not need the live object.
        fs::rename(output, m_root.path() / "Videos (old)");
    }
    EXPECT_EQ(folders(), std::vector<fs::path> { m_root.path() / "Videos (old)" / folder.filename() });
}

TEST_F(Registry, AnEntryGoesWithItsFolder)
{
    auto const folder = work_folder(m_root.path() / "Videos");
    {
        auto entry = WorkFolderEntry::create(registry(), folder);
        ASSERT_TRUE(entry.is_ok());
        // Unlike the drop above, nothing tells the entry about this: the listing has to leave out
        // a folder that no longer exists.
        fs::remove_all(folder);
    }
    EXPECT_TRUE(folders().empty());
}

TEST_F(Registry, EachFolderHasOneEntryAndEachSessionItsOwn)
{
    auto const first = work_folder(m_root.path() / "a");
    auto const second = work_folder(m_root.path() / "b"); // the same stamp in another output folder
    auto one = WorkFolderEntry::create(registry(), first);
    // Registering the same folder twice must lead to the same entry file, or the folder would be
    // listed twice.
    auto again = WorkFolderEntry::create(registry(), first);
    auto other = WorkFolderEntry::create(registry(), second);
    ASSERT_TRUE(one.is_ok() && again.is_ok() && other.is_ok());
    EXPECT_EQ(one.value().entry_file(), again.value().entry_file());
    auto named = folders();
    // Sorted because the test does not rely on the order of the listing.
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, (std::vector<fs::path> { first, second }));
}

// The text becomes the whole content of an entry file. The other field also becomes the test's
// name, where GoogleTest accepts only letters, digits and underscores.
struct ForeignEntry {
    char const* what;
    char const* text;
};

// Named by what it shows, in the test list too.
void PrintTo(ForeignEntry const& value, std::ostream* out)
{
    *out << value.what;
}

class RegistryEntry : public testing::TestWithParam<ForeignEntry> { };

// Only a path to a work folder counts; anything else in an entry is removed, never followed.
TEST_P(RegistryEntry, ThatNamesNoWorkFolderIsRemoved)
{
    test::TempDir root;
    auto const registry = root.path() / "sessions";
    fs::create_directories(registry);
    std::ofstream(registry / "session-0000000000000001") << GetParam().text;

    // The listing itself removes the entry, so it has to run before the check that the file is
    // gone.
    EXPECT_TRUE(registered_work_folders(registry).empty());
    EXPECT_FALSE(fs::exists(registry / "session-0000000000000001"));
}

// The first case has the right folder name but no absolute path; the two absolute ones end in a
// name that is not a work folder's.
INSTANTIATE_TEST_SUITE_P(Entries, RegistryEntry,
    testing::Values(ForeignEntry { "relative", ".vimlo-session-20260101-120000" },
        ForeignEntry { "another_folder", "/no such home/Videos/Vimlo" }, ForeignEntry { "empty", "" },
        ForeignEntry { "a_settings_folder", "/no such home/.vimlo" }),
    [](auto const& info) { return std::string(info.param.what); });

} // namespace
} // namespace vimlo
