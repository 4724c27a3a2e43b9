#include "recorder/placing_record.h"

#include "support/fake_program.h"
#include "support/temp_dir.h"
#include "support/opened_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

struct RecordCase {
    char const* what;
    PlacingRecord record;
};

class PlacingRecordText : public testing::TestWithParam<RecordCase> { };

// Whatever the recording's name holds (a line break, a backslash, blanks, bytes that are not
// UTF-8), the record reads back as it was written.
TEST_P(PlacingRecordText, ReadsBackAsWritten)
{
    test::TempDir folder;
    auto const& record = GetParam().record;
    ASSERT_TRUE(write_placing_record(test::opened_folder(folder.path()), record).on_disk.is_ok());
    auto const read = read_placing_record(test::opened_folder(folder.path()));
    ASSERT_TRUE(read.is_ok());
    ASSERT_TRUE(read.value());
    EXPECT_EQ(*read.value(), record);
    EXPECT_EQ(parse_placing_record(placing_record_text(record)), record);
}

INSTANTIATE_TEST_SUITE_P(Records, PlacingRecordText,
    testing::Values(RecordCase { "made, nothing beside", { PlacingStep::Made, "/v/vimlo-1.mp4", {}, { { "", { 17, 123456 } } }, {} } },
        RecordCase { "chosen, its copies in a holder",
            { PlacingStep::Chosen, "/v/vimlo-1.mp4", ".vimlo-placing-803-1b2c3d",
                { { ".cursor.json", { 9, 10 } }, { "", { 17, 123456 } } }, { ".webcam.mp4" } } },
        RecordCase { "named with side files left",
            { PlacingStep::Named, "/v/Videos/Vimlo/vimlo-20260101-120000-2.mp4", {},
                { { ".webcam.mp4", { 2, 3 } }, { "", { 18446744073709551615ull, 5 } } }, { ".cursor.json", ".webcam.mp4" } } },
        RecordCase { "a folder with a line break and a backslash",
            { PlacingStep::Chosen, "/v/two\nlines\\and \\n not one/vimlo-1.mp4", {}, { { "", { 2, 3 } } }, {} } },
        RecordCase { "bytes that are not UTF-8", { PlacingStep::Named, "/v/\xff\xfe/vimlo-1.mp4", {}, {}, {} } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// A text that is not a whole record is never read as one: the folder is then kept as it is. Nor
// does a record ever lead the placing out of its folders: a suffix is one the program writes, a
// holder a name of its own kind, a recording an absolute name without "..".
TEST(PlacingRecordParse, RefusesWhatIsNotAWholeRecordOrLeadsElsewhere)
{
    auto const whole = placing_record_text(
        { PlacingStep::Named, "/v/vimlo-1.mp4", ".vimlo-placing-803-1b2c3d", { { "", { 2, 3 } } }, { ".cursor.json" } });
    auto const replaced = [&](std::string_view what, std::string_view with) {
        return std::string(whole).replace(whole.find(what), what.size(), with);
    };
    for (auto const& text : {
             std::string(),
             whole.substr(0, whole.size() - 1),           // cut before its last line feed
             whole.substr(0, whole.rfind("end")),          // cut before its last line
             "vimlo take placing 3" + whole.substr(whole.find('\n')), // a later format
             replaced("named", "gone"),
             replaced("/v/", "v/"), // a name that is not absolute
             replaced("/v/", "/v/../../etc/"),
             replaced(" 2 3", " 2 x"),
             replaced(" 2 3", " 1 2 3"), // the first format's device, in this format
             replaced("left .cursor.json", "left cursor.json"),
             replaced("left .cursor.json", "left .cursor.json/../../x"),
             replaced("left .cursor.json", "left .thumb.jpg"),
             replaced("file recording", "file /../../x"),
             replaced(".vimlo-placing-803-1b2c3d", "../../elsewhere"),
             replaced(".vimlo-placing-803-1b2c3d", ".vimlo-placing-803-1b2c3d/x"),
             replaced("end", "what\nend"),
             // The system reads a path only up to a NUL: "/.." would pass for a name.
             replaced("/v/vimlo-1.mp4", std::string("/..\0/x", 6)),
             replaced("left .cursor.json", std::string("left .cursor.json\0", 18)),
             // Made or chosen, a take names its recording.
             std::string("vimlo take placing 2\nstep chosen\nrecording /v/vimlo-1.mp4\nfile .webcam.mp4 2 3\nend\n"),
         }) {
        EXPECT_EQ(parse_placing_record(text), std::nullopt) << text;
    }
}

// The first build's records named each file's device too and had no step made; their chosen
// step came after the recording was on the disk, as this build's does.
TEST(PlacingRecordParse, ReadsTheFirstFormatAsWhatItMeant)
{
    EXPECT_EQ(parse_placing_record("vimlo take placing 1\nstep chosen\nrecording /v/vimlo-1.mp4\nfile .webcam.mp4 2049 7 8\n"
                                   "file recording 2049 17 123456\nend\n"),
        (PlacingRecord { PlacingStep::Chosen, "/v/vimlo-1.mp4", {}, { { ".webcam.mp4", { 7, 8 } }, { "", { 17, 123456 } } }, {} }));
    EXPECT_EQ(parse_placing_record("vimlo take placing 1\nstep made\nrecording /v/vimlo-1.mp4\nend\n"), std::nullopt);
}

// Only the names the program gives a recording: from a session's stamp, numbered when a work
// folder of the same second or the name itself was taken; a start believes a record only when
// its recording has one.
TEST(OwnRecordingName, IsTheStampedNameNumberedAtMostTwice)
{
    for (auto const* name : { "vimlo-20260101-120000.mp4", "vimlo-20260101-120000-2.mp4", "vimlo-20260101-120000-2-3.mp4",
             "vimlo-20261231-235959-1000.mp4" })
        EXPECT_TRUE(is_own_recording_name(name)) << name;
    for (auto const* name : { "evil.desktop", "vimlo-20260101-120000.desktop", "vimlo-20260101-120000.mp4.cursor.json",
             ".vimlo-20260101-120000.mp4", "vimlo-2026-120000.mp4", "vimlo-2026010a-120000.mp4", "vimlo-20260101_120000.mp4",
             "vimlo-20260101-120000-.mp4", "vimlo-20260101-120000-02.mp4", "vimlo-20260101-120000-2x.mp4",
             "vimlo-20260101-120000-10000.mp4", "vimlo-20260101-120000-2-3-4.mp4", "vimlo-20260101-120000.mp4/x", "" })
        EXPECT_FALSE(is_own_recording_name(name)) << name;
}

TEST(PlacingRecordFile, NoneIsNoneAndOneThatDoesNotReadIsAnError)
{
    test::TempDir folder;
    auto const none = read_placing_record(test::opened_folder(folder.path()));
    ASSERT_TRUE(none.is_ok());
    EXPECT_EQ(none.value(), std::nullopt);
    std::ofstream(folder.path() / placing_record_name) << "torn";
    EXPECT_TRUE(read_placing_record(test::opened_folder(folder.path())).is_error());
}

struct DamagedFile {
    char const* what;
    // Puts something under `name`; `whole` is a file elsewhere that reads as a whole record or
    // marker, naming a recording.
    std::function<void(fs::path const& name, fs::path const& whole)> put;
    bool needs_root = false;
    bool damaged = true; // false: the folder's own whole file, which reads
};

void PrintTo(DamagedFile const& value, std::ostream* out)
{
    *out << value.what;
}

class DamagedRecordFile : public testing::TestWithParam<std::tuple<std::string_view, DamagedFile>> { };

// A record or an older build's marker that is not the folder's own regular file, or is longer
// than any whole one, is damaged, and reading it answers at once: never through a link (to a
// whole record elsewhere or to a device without end), never waiting on a pipe, never read past
// its bound, never another user's. The folder's own whole file reads, so that each refusal is
// for the file's kind, never for its text.
TEST_P(DamagedRecordFile, OnlyTheFoldersOwnRegularFileIsReadAndNoneToItsEnd)
{
    auto const& [name, damaged] = GetParam();
    if (damaged.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << "needs root, to give the file to another user";
    test::TempDir root;
    auto const work = root.path() / ".vimlo-session-20260101-120000";
    fs::create_directories(work);
    auto const whole = root.path() / "whole";
    auto const recording = root.path() / "vimlo-20260101-120000.mp4";
    std::ofstream(whole) << (name == placing_record_name ? "vimlo take placing 2\nstep named\nrecording " + recording.string() + "\nend\n"
                                                         : recording.string());
    damaged.put(work / name, whole);
    auto const folder = test::opened_folder(work);

    if (name == placing_record_name) {
        auto const read = read_placing_record(folder);
        ASSERT_EQ(read.is_error(), damaged.damaged);
        if (!damaged.damaged)
            EXPECT_EQ(read.value()->recording, recording);
    } else {
        auto const read = older_placed_recording_of(folder);
        ASSERT_EQ(read.is_error(), damaged.damaged);
        if (!damaged.damaged)
            EXPECT_EQ(read.value(), recording);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedRecordFile,
    testing::Combine(testing::Values(placing_record_name, older_placed_marker_name),
        testing::Values(DamagedFile { "the_folders_own_whole_one", [](auto const& name, auto const& whole) { fs::copy_file(whole, name); },
                            false, false },
            DamagedFile { "a_link_to_a_whole_one_elsewhere", [](auto const& name, auto const& whole) { fs::create_symlink(whole, name); } },
            DamagedFile { "a_link_to_an_endless_device", [](auto const& name, auto const&) { fs::create_symlink("/dev/zero", name); } },
            DamagedFile { "a_pipe", [](auto const& name, auto const&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); } },
            DamagedFile { "a_folder", [](auto const& name, auto const&) { fs::create_directories(name); } },
            // Sparse, so that it costs no disk: read to its end, it would be 64 GiB in memory.
            DamagedFile { "longer_than_its_bound",
                [](auto const& name, auto const& whole) {
                    fs::copy_file(whole, name);
                    fs::resize_file(name, std::uintmax_t { 64 } << 30);
                } },
            DamagedFile { "another_users",
                [](auto const& name, auto const& whole) {
                    fs::copy_file(whole, name);
                    ASSERT_EQ(::chown(name.c_str(), 65534, 65534), 0);
                },
                true })),
    [](auto const& info) {
        return std::string(std::get<0>(info.param) == placing_record_name ? "record_" : "marker_") + std::get<1>(info.param).what;
    });

} // namespace
} // namespace vimlo
