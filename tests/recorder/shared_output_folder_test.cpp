// A start on an output folder that others can write too (a shared folder with the sticky bit, as
// /tmp has, or a synced or removable one, which brings in whatever was put there elsewhere): it
// acts only on the work folders of the user's own, reaches every file of one through the folder
// it opened, reads no file without a bound, and never moves or removes a file that stands under
// a name there on a record's word. Each case through the real back end (vimlo-invoke) with a
// home of its own; the stop's own folder held the same way.

#include "support/first_entry_watch.h"
#include "support/invoke_session.h"
#include "support/last_take.h"
#include "support/media.h"
#include "support/planted_files.h"
#include "support/recording_files.h"
#include "support/take_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char const* desktop_entry = "[Desktop Entry]\nType=Application\nName=planted\nExec=true\n";
constexpr char const* cursor_data = R"({"w":160,"h":120,"nocursor":true,"points":[[0,1,1]],"clicks":[],"keys":[]})";
// Well above what the back end maps for a start (under 200 MB), far below what a read without
// end reaches within a second.
constexpr std::uint64_t most_memory_bytes = 1ull << 30;
// What another user of a shared folder is here.
constexpr uid_t other_user = 65534;

struct Home {
    fs::path root;
    fs::path output() const { return root / "Videos" / "Vimlo"; }
    fs::path documents() const { return root / "Documents"; }
    fs::path registry() const { return root / ".vimlo" / "sessions"; }
    // The user's recording, and its side file of `suffix`.
    fs::path recording(std::string_view suffix = {}) const { return output() / ("vimlo-20250101-100000.mp4" + std::string(suffix)); }
    // A work folder someone put beside the user's files, met before any take of the user's.
    fs::path planted(std::string const& stamp = "20250101-090000") const { return output() / (".vimlo-session-" + stamp); }
};

// The home with the folders every start makes, and ~/Documents holding files of the user's.
Home make_home(fs::path const& root)
{
    Home const home { root };
    fs::create_directories(home.output());
    fs::create_directories(home.root / "Pictures" / "Vimlo");
    fs::create_directories(home.documents());
    test::write_text(home.documents() / "notes.txt", "the user's notes");
    test::write_text(home.documents() / "letter.odt", "the user's letter");
    return home;
}

// The user's recording as a stop leaves it: with its webcam and cursor side files, or without.
void make_users_recording(Home const& home, bool side_files)
{
    test::make_video(home.recording(), 1.0, 160, 120);
    if (!side_files)
        return;
    test::make_video(home.recording(".webcam.mp4"), 1.0, 96, 96);
    test::write_text(home.recording(".cursor.json"), cursor_data);
}

// Which file each of the user's files is and what it holds.
std::map<std::string, std::string> users_files(Home const& home)
{
    std::map<std::string, std::string> files;
    for (auto const* suffix : { "", ".webcam.mp4", ".cursor.json" }) {
        auto const file = home.recording(suffix);
        if (fs::exists(file))
            files[file.filename()] = test::recorded_identity(file) + " " + test::read_bytes(file);
    }
    return files;
}

// The names of what a start lists.
std::vector<std::string> listed_names(test::InvokeSession& start)
{
    std::vector<std::string> names;
    auto const listed = start.call("list_recordings");
    for (auto const& entry : listed.value("ok", nlohmann::json::array()))
        names.push_back(entry["name"].get<std::string>());
    return names;
}

// How many times `text` appears in the file.
std::size_t times_in(fs::path const& file, std::string const& text)
{
    auto const bytes = test::read_bytes(file);
    std::size_t count = 0;
    for (auto at = bytes.find(text); at != std::string::npos; at = bytes.find(text, at + text.size()))
        ++count;
    return count;
}

// Makes the folder and everything under it another user's, and lets anyone write it, as a
// folder that user put into a shared output folder is.
void give_to_other_user(fs::path const& folder)
{
    ASSERT_EQ(::chown(folder.c_str(), other_user, other_user), 0);
    fs::permissions(folder, fs::perms::all);
    for (auto const& entry : fs::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), other_user, other_user), 0) << entry.path();
}

class SharedOutputFolder : public testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs X (scripts/with-services)";
    }

    test::TempDir m_root;
    Home const m_home { make_home(m_root.path()) };
};

// --- records that name the user's own files ------------------------------------------------------

struct PlantedRecord {
    char const* what;
    bool holder_line;    // the record names the holder .vimlo-placing-1-2
    bool holder_planted; // that holder is there, with the planter's recording waiting in it
};

void PrintTo(PlantedRecord const& value, std::ostream* out)
{
    *out << value.what;
}

class PlantedRecordNamingTheUsersFiles : public SharedOutputFolder, public testing::WithParamInterface<PlantedRecord> { };

// A work folder planted beside the user's recording, whose record at the step chosen names that
// recording and gives the inode and length of its two side files (which anyone who can list the
// folder can read) as its own, named already: whatever becomes of the planter's recording, each
// of the user's files stays where it is, as it is.
TEST_P(PlantedRecordNamingTheUsersFiles, LeavesEachOfThemWhereItIs)
{
    make_users_recording(m_home, true);
    auto const work = m_home.planted();
    fs::create_directories(work);
    test::write_text(work / "session.lock", "");
    test::write_text(work / "recording.mp4", desktop_entry);
    auto const holder = m_home.output() / ".vimlo-placing-1-2";
    auto waiting = work / "recording.mp4";
    if (GetParam().holder_planted) {
        fs::create_directories(holder);
        waiting = holder / "recording.mp4";
        test::write_text(waiting, desktop_entry);
    }
    test::write_text(work / "placing",
        test::planted_record_text("chosen", m_home.recording(),
            { { ".webcam.mp4", test::recorded_identity(m_home.recording(".webcam.mp4")) },
                { ".cursor.json", test::recorded_identity(m_home.recording(".cursor.json")) },
                { "recording", test::recorded_identity(waiting) } },
            GetParam().holder_line ? holder.filename().string() : std::string()));
    test::LastTake last(m_home.output());
    last.plant();
    auto const before = users_files(m_home);

    test::InvokeSession start(m_home.root);
    ASSERT_TRUE(last.placed_by(start)) << "the start goes on with the other folders";
    auto const listed = listed_names(start);
    (void)start.finish();

    EXPECT_EQ(users_files(m_home), before) << "each of the user's files is where it was, as it was";
    EXPECT_TRUE(std::ranges::find(listed, m_home.recording().filename().string()) != listed.end());
}

INSTANTIATE_TEST_SUITE_P(Records, PlantedRecordNamingTheUsersFiles,
    testing::Values(PlantedRecord { "its_holder_gone", true, false }, PlantedRecord { "without_a_holder", false, false },
        PlantedRecord { "its_recording_waiting_in_a_holder_of_the_planters", true, true }),
    [](auto const& info) { return std::string(info.param.what); });

// --- a folder swapped for a link -----------------------------------------------------------------

// A planted work folder whose record says the user's recording was named and its webcam side
// file is left to make from two webcam segments; as the start joins them (their list appears),
// the planter renames the folder away and puts a link to ~/Documents under its name. The rest of
// the start goes through the folder it opened: nothing in ~/Documents is removed, changed or made.
TEST_F(SharedOutputFolder, AWorkFolderSwappedForALinkAsTheStartJoinsLeavesWhatTheLinkLeadsToAsItWas)
{
    make_users_recording(m_home, false);
    auto const work = m_home.planted();
    test::copy_take_fixture(work, { .webcam = true, .sound = false, .journal = false });
    fs::remove(work / "seg-000.mp4");
    fs::remove(work / "seg-001.mp4");
    test::write_text(work / "session.lock", "");
    test::write_text(work / "placing",
        test::planted_record_text("named", m_home.recording(), { { "recording", test::recorded_identity(m_home.recording()) } }, {},
            { ".webcam.mp4" }));
    test::LastTake last(m_home.output());
    last.plant();
    auto const documents = test::tree_of(m_home.documents());
    auto const elsewhere = test::tree_of(m_home.root, { m_home.output(), m_home.root / ".vimlo" });

    bool swapped = false;
    {
        test::FirstEntryWatch const planter(work, "recording.mp4.webcam.concat", [&] {
            fs::rename(work, m_home.output() / ".moved away");
            fs::create_directory_symlink(m_home.documents(), work);
            swapped = true;
        });
        test::InvokeSession start(m_home.root);
        ASSERT_TRUE(last.placed_by(start)) << "the start goes on with the other folders";
        (void)start.finish();
    }

    ASSERT_TRUE(swapped) << "the start never joined the webcam segments";
    EXPECT_EQ(test::tree_of(m_home.documents()), documents) << "nothing in ~/Documents is removed, changed or made";
    EXPECT_EQ(test::tree_of(m_home.root, { m_home.output(), m_home.root / ".vimlo" }), elsewhere);
    EXPECT_TRUE(fs::is_symlink(work)) << "the link is not the program's, and stays";
}

// The same swap as a stop joins the two stretches of its own take: the stop makes and names the
// recording through the folder it opened, and nothing is written where the link leads.
TEST_F(SharedOutputFolder, AStoppedTakesWorkFolderSwappedForALinkAsItJoinsLeavesWhatTheLinkLeadsToAsItWas)
{
    auto const documents = test::tree_of(m_home.documents());
    test::InvokeSession session(m_home.root);
    ASSERT_EQ(session.call("start_recording", { { "settings", test::plain_session_settings("fullscreen") } }),
        (nlohmann::json { { "ok", nullptr } }));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(session.call("pause_recording").contains("ok"));
    ASSERT_TRUE(session.call("resume_recording").contains("ok"));
    std::this_thread::sleep_for(1s);
    auto const folders = test::session_folders(m_home.output());
    ASSERT_EQ(folders.size(), 1u);
    auto const work = folders.front();

    bool swapped = false;
    nlohmann::json stopped;
    {
        test::FirstEntryWatch const planter(work, "joined.concat", [&] {
            fs::rename(work, m_home.output() / ".moved away");
            fs::create_directory_symlink(m_home.documents(), work);
            swapped = true;
        });
        stopped = session.call("stop_recording");
    }
    (void)session.finish();

    ASSERT_TRUE(swapped) << "the stop never joined its stretches";
    EXPECT_EQ(test::tree_of(m_home.documents()), documents) << "nothing in ~/Documents is removed, changed or made";
    ASSERT_TRUE(stopped.contains("ok")) << stopped.dump();
    fs::path const recording = stopped["ok"]["path"].get<std::string>();
    EXPECT_EQ(recording.parent_path(), m_home.output());
    EXPECT_GT(test::duration_of(test::probe_media(recording)), 1.0) << "both stretches, made through the folder held";
}

// --- files read without end ----------------------------------------------------------------------

struct EndlessFile {
    char const* what;
    char const* name; // in a planted work folder that also holds a screen segment
    // Whether its folder is kept as it is (a record that cannot be read is never guessed at);
    // else its take is made without what the file would have given, and the folder goes.
    bool folder_kept;
};

void PrintTo(EndlessFile const& value, std::ostream* out)
{
    *out << value.what;
}

class PlantedLinkToAnEndlessDevice : public SharedOutputFolder, public testing::WithParamInterface<EndlessFile> { };

// A planted work folder (with a screen segment, so that its take is made) whose record, older
// marker, capture log or cursor journal is a link to /dev/zero, met before a take of the user's
// that was killed: the file is never read as one (the back end's memory is bounded so that a read
// without end fails at once), and the user's take is made and listed.
TEST_P(PlantedLinkToAnEndlessDevice, IsNeverReadAndTheStartGoesOnWithTheOtherFolders)
{
    auto const work = m_home.planted();
    fs::create_directories(work);
    test::make_video(work / "seg-000.mp4", 1.0, 160, 120);
    fs::create_symlink("/dev/zero", work / GetParam().name);
    // A take's folder has its lock from the start; the start takes it before it reads anything.
    test::write_text(work / "session.lock", "");
    auto const planted = test::tree_of(work);
    test::LastTake last(m_home.output());
    last.plant();

    test::InvokeSession start(m_home.root, test::InvokeOptions { .environment = {}, .standard_error = {},
        .most_memory_bytes = most_memory_bytes });
    ASSERT_TRUE(last.placed_by(start)) << "the user's take is made";
    auto const listed = listed_names(start);
    (void)start.finish();

    if (GetParam().folder_kept) {
        EXPECT_EQ(test::tree_of(work), planted) << "the folder is kept as it is";
        EXPECT_TRUE(listed.empty());
    } else {
        EXPECT_FALSE(fs::exists(work));
        EXPECT_EQ(listed, std::vector<std::string> { "vimlo-20250101-090000.mp4" }) << "its take is made of its segment";
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PlantedLinkToAnEndlessDevice,
    testing::Values(EndlessFile { "its_record", "placing", true }, EndlessFile { "an_older_builds_marker", "placed.txt", true },
        EndlessFile { "a_capture_log", "seg-000.log", false }, EndlessFile { "its_cursor_journal", "cursor.jsonl", false }),
    [](auto const& info) { return std::string(info.param.what); });

// The user's own killed take whose sound journal is a link to /dev/zero: it is not read, and the
// take is made with its sound laid as it lies.
TEST_F(SharedOutputFolder, AKilledTakesSoundJournalThatIsALinkToAnEndlessDeviceIsNotReadAndTheTakeKeepsItsSound)
{
    test::LastTake last(m_home.output());
    last.plant();
    auto const work = test::session_folders(m_home.output()).front();
    fs::create_symlink("/dev/zero", work / "system.stretches.jsonl");

    test::InvokeSession start(m_home.root, test::InvokeOptions { .environment = {}, .standard_error = {},
        .most_memory_bytes = most_memory_bytes });
    auto const placed = start.wait_for_event("vimlo://recovered");
    (void)start.finish();

    ASSERT_TRUE(placed) << "the take is made";
    EXPECT_EQ(test::codecs_of(test::probe_media(placed->get<std::string>()), "audio"), std::vector<std::string> { "aac" });
}

// --- folders of another user's -------------------------------------------------------------------

class OtherUsersFolders : public SharedOutputFolder {
protected:
    void SetUp() override
    {
        SharedOutputFolder::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root, to give folders to another user";
    }
};

// Work folders another user put into the output folder (mode 0777, so that the user could write
// them): one whose record says the user's recording was named and its webcam side file is left,
// with webcam segments; one with no record and a screen segment; and one of theirs elsewhere that
// the user's own registry names. None is listed, none is changed, nothing of them goes beside the
// user's recording, and the log names each once.
TEST_F(OtherUsersFolders, AreLeftAsTheyAreUnlistedAndEachNamedOnceInTheLog)
{
    make_users_recording(m_home, false);
    auto const named = m_home.planted("20250101-090000");
    test::copy_take_fixture(named, { .webcam = true, .sound = false, .journal = false });
    fs::remove(named / "seg-000.mp4");
    fs::remove(named / "seg-001.mp4");
    test::write_text(named / "placing",
        test::planted_record_text("named", m_home.recording(), { { "recording", test::recorded_identity(m_home.recording()) } }, {},
            { ".webcam.mp4" }));
    auto const segment = m_home.planted("20250101-093000");
    fs::create_directories(segment);
    test::make_video(segment / "seg-000.mp4", 1.0, 160, 120);
    auto const elsewhere = m_root.path() / "elsewhere" / ".vimlo-session-20250101-094500";
    fs::create_directories(elsewhere);
    test::make_video(elsewhere / "seg-000.mp4", 1.0, 160, 120);
    fs::create_directories(m_home.registry());
    test::write_text(m_home.registry() / "session-0123456789abcdef", elsewhere.string());
    std::vector<fs::path> const theirs { named, segment, elsewhere };
    std::vector<std::map<std::string, std::string>> before;
    for (auto const& folder : theirs) {
        give_to_other_user(folder);
        before.push_back(test::tree_of(folder));
    }
    test::LastTake last(m_home.output());
    last.plant();
    auto const log = m_root.path() / "log";

    test::InvokeSession start(m_home.root,
        test::InvokeOptions { .environment = { { "VIMLO_LOG", "warn" } }, .standard_error = log, .most_memory_bytes = 0 });
    ASSERT_TRUE(last.placed_by(start)) << "the start goes on with the other folders";
    auto const listed = listed_names(start);
    (void)start.finish();

    EXPECT_EQ(listed, std::vector<std::string> { m_home.recording().filename().string() }) << "nothing of theirs is listed";
    EXPECT_FALSE(fs::exists(m_home.recording(".webcam.mp4"))) << "their video is not the user's webcam track";
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        EXPECT_EQ(test::tree_of(theirs[i]), before[i]) << theirs[i] << " is as they left it";
        EXPECT_EQ(times_in(log, theirs[i].string()), 1u) << theirs[i] << " is named once in the log";
    }
    EXPECT_TRUE(fs::exists(m_home.registry() / "session-0123456789abcdef")) << "the user's entry is left as it is too";
}

// A folder of another user's under a name the program gives the hidden folders its copies wait
// in, beside one of the user's own that no take needs and an older build's leftover of the
// user's: the start removes the user's two, and leaves the other user's as it is.
TEST_F(OtherUsersFolders, AHolderOfAnotherUsersIsLeftAsItIsWhereTheUsersOwnGo)
{
    auto const theirs = m_home.output() / ".vimlo-placing-1-2";
    fs::create_directories(theirs);
    test::write_text(theirs / "recording.mp4", "their own recording");
    give_to_other_user(theirs);
    auto const before = test::tree_of(theirs);
    auto const users_holder = m_home.output() / ".vimlo-placing-1-3";
    fs::create_directories(users_holder);
    test::write_text(users_holder / "recording.mp4", "a copy no take needs");
    // Removed after the holders: once it is gone, the start has looked at every holder.
    auto const users_leftover = m_home.output() / ".vimlo-placing-a1b2c3";
    fs::create_directories(users_leftover);
    test::write_text(users_leftover / "recording.mp4", "an older build's copy");
    test::LastTake last(m_home.output());
    last.plant();

    test::InvokeSession start(m_home.root);
    ASSERT_TRUE(last.placed_by(start));
    for (int i = 0; i < 600 && fs::exists(users_leftover); ++i)
        std::this_thread::sleep_for(100ms);
    (void)start.finish();

    ASSERT_FALSE(fs::exists(users_leftover)) << "the start never removed the leftovers";
    EXPECT_FALSE(fs::exists(users_holder));
    EXPECT_EQ(test::tree_of(theirs), before) << "the other user's folder is as they left it";
}

} // namespace
} // namespace vimlo
