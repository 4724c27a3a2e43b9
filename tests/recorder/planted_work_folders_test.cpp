// Work folders put into the output folder by someone else (anyone who can write a shared,
// synced or removable output folder can), each holding a record, or an older build's marker,
// that names a place of another's: a start of the real back end (vimlo-invoke) names, writes
// and removes nothing for them, leaves each as it was put there, and goes on with the others.

#include "support/invoke_session.h"
#include "support/last_take.h"
#include "support/media.h"
#include "support/planted_files.h"
#include "support/recording_files.h"
#include "support/take_fixture.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr char const* desktop_entry = "[Desktop Entry]\nType=Application\nName=planted\nExec=true\n";

struct Home {
    fs::path root;
    fs::path output() const { return root / "Videos" / "Vimlo"; }
    fs::path autostart() const { return root / ".config" / "autostart"; }
    fs::path documents() const { return root / "Documents"; }
    // A folder of another's in their documents that happens to have a holder's name.
    fs::path others_holder() const { return documents() / ".vimlo-placing-1-2"; }
    fs::path login_item() const { return autostart() / "planted.desktop"; }
    fs::path existing_login_item() const { return autostart() / "existing.desktop"; }
};

std::string record_text(char const* step, fs::path const& recording, std::string const& identity, std::string const& holder = {},
    std::vector<std::string> const& left = {})
{
    return test::planted_record_text(step, recording, { { "recording", identity } }, holder, left);
}

struct Planted {
    char const* what;
    // Writes the record (or the marker) into the planted work folder, which already holds a
    // desktop entry as its recording.mp4 and a cursor side file as a made take has them.
    std::function<void(Home const&, fs::path const& work)> plant;
};

void PrintTo(Planted const& value, std::ostream* out)
{
    *out << value.what;
}

class PlantedWorkFolder : public testing::TestWithParam<Planted> { };

TEST_P(PlantedWorkFolder, IsLeftAsItWasPutThereAndNothingElsewhereChanges)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs X (scripts/with-services)";
    test::TempDir root;
    Home const home { root.path() };
    fs::create_directories(home.autostart());
    fs::create_directories(home.others_holder());
    fs::create_directories(home.root / "Pictures" / "Vimlo"); // the screenshots' folder, which every start makes
    test::write_text(home.others_holder() / "recording.mp4", "their own recording");
    test::write_text(home.others_holder() / "notes.txt", "their own notes");
    test::write_text(home.existing_login_item(), desktop_entry);
    auto const work = home.output() / ".vimlo-session-20260101-120000";
    fs::create_directories(work);
    test::write_text(work / "session.lock", ""); // as every work folder has it, so that a start's lock changes nothing
    test::write_text(work / "recording.mp4", desktop_entry);
    test::write_text(work / "cursor.json", R"({"w":1920,"h":1080,"nocursor":true,"points":[[0,1,1]],"clicks":[],"keys":[]})");
    GetParam().plant(home, work);
    test::LastTake last(home.output());
    last.plant();
    auto const elsewhere = test::tree_of(home.root, { home.output(), home.root / ".vimlo" });
    auto const planted = test::tree_of(work);

    test::InvokeSession start(home.root);
    ASSERT_TRUE(last.placed_by(start)) << "the start goes on with the other folders";
    auto const listed = start.call("list_recordings");
    (void)start.finish();

    EXPECT_EQ(listed, (nlohmann::json { { "ok", nlohmann::json::array() } })) << "nothing of it is listed";
    EXPECT_EQ(test::tree_of(home.root, { home.output(), home.root / ".vimlo" }), elsewhere)
        << "nothing outside the output folder is made, changed or removed";
    EXPECT_EQ(test::tree_of(work), planted) << "the folder is as it was put there";
    EXPECT_EQ(test::names_in(home.output()), std::set<std::string> { work.filename() }) << "and nothing of it is named";
}

INSTANTIATE_TEST_SUITE_P(Records, PlantedWorkFolder,
    testing::Values(
        Planted { "made_naming_a_login_item",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing", record_text("made", home.login_item(), test::recorded_identity(work / "recording.mp4")));
            } },
        Planted { "chosen_naming_a_login_item",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing",
                    record_text("chosen", home.login_item(), test::recorded_identity(work / "recording.mp4")));
            } },
        Planted { "named_as_a_login_item_its_cursor_side_file_left",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing",
                    record_text("named", home.existing_login_item(), test::recorded_identity(home.existing_login_item()), {},
                        { ".cursor.json" }));
            } },
        Planted { "made_naming_a_folder_of_anothers_and_its_holder",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing",
                    record_text("made", home.documents() / "vimlo-20990101-000000.mp4", test::recorded_identity(work / "recording.mp4"),
                        home.others_holder().filename()));
            } },
        Planted { "chosen_its_copies_waiting_in_a_holder_of_anothers",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing",
                    record_text("chosen", home.documents() / "vimlo-20990101-000000.mp4",
                        test::recorded_identity(home.others_holder() / "recording.mp4"), home.others_holder().filename()));
            } },
        Planted { "an_older_builds_marker_naming_a_login_item",
            [](Home const& home, fs::path const& work) {
                fs::remove(work / "recording.mp4"); // placed, as that build's marker says
                test::write_text(work / "placed.txt", home.existing_login_item().string());
            } },
        Planted { "made_naming_a_name_not_of_the_programs_own_in_the_output_folder",
            [](Home const& home, fs::path const& work) {
                test::write_text(work / "placing",
                    record_text("made", home.output() / "notes.mp4", test::recorded_identity(work / "recording.mp4")));
            } }),
    [](auto const& info) { return std::string(info.param.what); });

// A work folder put there without a record, some of whose files are links to the user's own
// (a video of theirs as a segment, a sound of theirs as the take's, their notes under the names
// the join writes): the take is made of the folder's own files only, nothing is read into it
// through a link, and nothing is written through one.
TEST(PlantedLinks, AreNeitherReadIntoTheTakeNorWrittenThrough)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs X (scripts/with-services)";
    test::TempDir root;
    Home const home { root.path() };
    fs::create_directories(home.documents());
    fs::create_directories(home.root / "Pictures" / "Vimlo");
    test::make_video(home.documents() / "private.mp4", 3.0, 320, 240);
    test::make_wav(home.documents() / "voice.wav", 2.0);
    test::write_text(home.documents() / "notes.txt", "their own notes");
    test::write_text(home.documents() / "list.txt", "their own list");
    auto const work = home.output() / ".vimlo-session-20260101-120000";
    test::copy_take_fixture(work, { .webcam = false, .sound = false });
    fs::create_symlink(home.documents() / "private.mp4", work / "seg-002.mp4");
    fs::create_symlink(home.documents() / "voice.wav", work / "system.wav");
    fs::create_symlink(home.documents() / "notes.txt", work / "joined.mp4");
    fs::create_symlink(home.documents() / "list.txt", work / "joined.concat.txt");
    auto const elsewhere = test::tree_of(home.root, { home.output(), home.root / ".vimlo" });

    test::InvokeSession start(home.root);
    auto const placed = start.wait_for_event("vimlo://recovered");
    (void)start.finish();

    ASSERT_TRUE(placed) << "the folder's own segments make its take";
    EXPECT_EQ(test::tree_of(home.root, { home.output(), home.root / ".vimlo" }), elsewhere) << "nothing is written through a link";
    auto const probe = test::probe_media(placed->get<std::string>());
    EXPECT_LT(test::duration_of(probe), 2.0) << "its two stretches, not the linked video";
    EXPECT_EQ(test::stream_of(probe, "video")["width"], 160);
    EXPECT_TRUE(test::codecs_of(probe, "audio").empty()) << "no sound read through a link";
}

} // namespace
} // namespace vimlo
