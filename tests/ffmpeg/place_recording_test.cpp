/*
 * Checks how a finished recording moves from its work folder into the output folder, under the
 * first name that is free together with its side files. The tests fill real temporary folders,
 * call place_recording and compare names and bytes afterwards. Its callbacks serve as probes of
 * the order: one hears the chosen name before anything moves, the other writes a side file before
 * the recording has that name. Further tests let other recordings race for the same name, or mount
 * a small tmpfs as the output folder so that files must cross file systems.
 */
#include "ffmpeg/place_recording.h"

#include "platform/file_io.h"

#include "support/fake_program.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <sys/mount.h>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so the file is flushed and closed before the next statement reads or
// moves it. A file already there is truncated.
void write(fs::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

struct TakenCase {
    char const* what;
    // An entry that ends in ".link" is made as a dangling symlink under the name without that
    // ending.
    std::vector<std::string> present; // names already in the output folder
    std::string placed;               // the name the recording takes
};

// Shared by both parameterised fixtures: the work and output folders exist before a test body
// starts.
class WorkAndOutputFolders {
protected:
    WorkAndOutputFolders()
    {
        fs::create_directories(work);
        fs::create_directories(output);
    }
    // Declared first because the two paths below are built from it, and members are initialised in
    // the order of their declaration.
    test::TempDir root;
    fs::path work { root.path() / ".vimlo-session-20260101-120000" };
    fs::path output { root.path() / "Vimlo" };
};

class PlaceRecording : public WorkAndOutputFolders, public testing::TestWithParam<TakenCase> { };

// A recording never takes the place of a file that is there, nor a name whose side files are
// there: they belong to another recording (or to one deleted), and would pass for its own.
TEST_P(PlaceRecording, TakesTheFirstNameWhoseFilesAreAllFree)
{
    for (auto const& name : GetParam().present) {
        // "vimlo-20260101-120005.mp4.link" loses its last 5 characters and becomes a link to a
        // path that does not exist. fs::exists follows links and would call that name free, yet
        // the case expects it to be passed over.
        if (name.ends_with(".link"))
            fs::create_symlink(root.path() / "nowhere", output / name.substr(0, name.size() - 5));
        else
            write(output / name, "theirs " + name);
    }
    write(work / "recording.mp4", "ours");
    write(work / "recording.mp4.webcam.mp4", "our camera");

    // Filled in the callback and checked after the call. It stays empty if the callback does not
    // run, so the later comparison also shows that it did.
    std::optional<std::string> webcam_when_told;
    auto const placed = place_recording(work / "recording.mp4", output / "vimlo-20260101-120005.mp4",
        [&](fs::path const& recording) {
            EXPECT_FALSE(fs::exists(recording)) << "told the name before anything moves to it";
            webcam_when_told = test::read_bytes(work / "recording.mp4.webcam.mp4");
        },
        WriteBeside { ".cursor.json", [&](fs::path const& side_file) -> Result<bool> {
                         // 12 is the length of ".cursor.json", so
                         // "vimlo-20260101-120005.mp4.cursor.json" gives back
                         // "vimlo-20260101-120005.mp4".
                         auto const recording = side_file.string().substr(0, side_file.string().size() - 12);
                         EXPECT_FALSE(fs::exists(recording)) << "written beside the name before the recording has it";
                         // This fixes the order of the steps: the webcam file is already beside
                         // the chosen name when the cursor file is written, and the recording
                         // itself takes the name last.
                         EXPECT_EQ(test::read_bytes(recording + ".webcam.mp4"), "our camera");
                         return platform::create_file_whole(side_file, "our cursor");
                     } });

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_EQ(placed.value().path, output / GetParam().placed);
    EXPECT_EQ(test::read_bytes(placed.value().path), "ours");
    EXPECT_EQ(webcam_when_told, "our camera") << "told before the side file moves";
    EXPECT_TRUE(placed.value().webcam.is_ok());
    EXPECT_TRUE(placed.value().written.is_ok());
    EXPECT_EQ(test::read_bytes(placed.value().path.string() + ".webcam.mp4"), "our camera");
    EXPECT_EQ(test::read_bytes(placed.value().path.string() + ".cursor.json"), "our cursor");
    EXPECT_FALSE(fs::exists(work / "recording.mp4"));
    // The files that were there must keep their bytes. Link entries are left out, as a dangling
    // link has none to read.
    for (auto const& name : GetParam().present) {
        if (!name.ends_with(".link")) {
            EXPECT_EQ(test::read_bytes(output / name), "theirs " + name) << name;
        }
    }
}

// Numbering starts at 2 and goes up until a name is free: with the plain name and "-2" taken, the
// recording becomes "-3". A lone side file or thumbnail blocks a name just as a recording does.
INSTANTIATE_TEST_SUITE_P(Names, PlaceRecording,
    testing::Values(TakenCase { "free", {}, "vimlo-20260101-120005.mp4" },
        TakenCase { "recording there", { "vimlo-20260101-120005.mp4" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "two there", { "vimlo-20260101-120005.mp4", "vimlo-20260101-120005-2.mp4" }, "vimlo-20260101-120005-3.mp4" },
        TakenCase { "cursor side file left", { "vimlo-20260101-120005.mp4.cursor.json" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "webcam side file left", { "vimlo-20260101-120005.mp4.webcam.mp4" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "thumbnail left", { "vimlo-20260101-120005.mp4.thumb.jpg" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "dangling link", { "vimlo-20260101-120005.mp4.link" }, "vimlo-20260101-120005-2.mp4" }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Programs stopping in the same second race for one name: each recording gets a name of its
// own, and none is lost.
TEST(PlaceRecordingAtOnce, EveryRecordingKeepsANameOfItsOwn)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    fs::create_directories(output);
    constexpr int recordings = 12;
    std::vector<fs::path> made(recordings);
    // Each slot starts as an error, so one that its thread did not fill fails the check below. The
    // vectors have their full size before the threads start, and each thread writes its own
    // element, so no lock is needed.
    std::vector<Result<PlacedRecording>> placed(recordings, Result<PlacedRecording>(AppError::message("not placed")));
    for (int i = 0; i < recordings; ++i) {
        auto const work = root.path() / ("work-" + std::to_string(i));
        fs::create_directories(work);
        made[i] = work / "recording.mp4";
        write(made[i], "take " + std::to_string(i));
    }
    std::vector<std::thread> stops;
    // The index is captured by value, since the loop changes it while the threads run.
    for (int i = 0; i < recordings; ++i)
        stops.emplace_back([&, i] { placed[i] = place_recording(made[i], output / "vimlo-20260101-120005.mp4"); });
    // The joins come before the checks: a failing ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the process.
    for (auto& stop : stops)
        stop.join();

    std::set<std::string> takes;
    for (int i = 0; i < recordings; ++i) {
        ASSERT_TRUE(placed[i].is_ok()) << placed[i].error().text();
        takes.insert(test::read_bytes(placed[i].value().path));
    }
    // Twelve different contents mean that no recording was written over or placed twice. The count
    // of entries below then shows that nothing else was left in the folder.
    EXPECT_EQ(takes.size(), std::size_t(recordings));
    EXPECT_EQ(std::distance(fs::directory_iterator(output), fs::directory_iterator()), recordings);
}

// Which side files one of the two recordings brings to the race.
struct Racer {
    bool webcam;
    bool cursor;
};

struct RaceCase {
    char const* what;
    Racer theirs;
    Racer ours;
};

class PlaceRecordingRace : public WorkAndOutputFolders, public testing::TestWithParam<RaceCase> { };

WriteBeside cursor_writer(Racer const& racer, std::string const& bytes)
{
    // An empty WriteBeside stands for a recording without a cursor file.
    if (!racer.cursor)
        return {};
    // The bytes are captured by value because the function is called after this one has returned.
    return { ".cursor.json", [bytes](fs::path const& side_file) { return platform::create_file_whole(side_file, bytes); } };
}

// Another program stopping in the same second takes the name this one chose, with its side files
// and a thumbnail the library made at once, between this one choosing it and naming the recording
// there: this one moves on to the next name and takes back only what it put there, so that the
// other recording keeps every file of its own, none of them written over.
TEST_P(PlaceRecordingRace, LeavesTheOtherRecordingsFilesAsItPutThem)
{
    auto const wanted = output / "vimlo-20260101-120005.mp4";
    auto const other_work = root.path() / ".vimlo-session-20260101-120001";
    fs::create_directories(other_work);
    auto const& c = GetParam();
    write(other_work / "recording.mp4", "theirs");
    if (c.theirs.webcam)
        write(other_work / "recording.mp4.webcam.mp4", "their camera");
    write(work / "recording.mp4", "ours");
    if (c.ours.webcam)
        write(work / "recording.mp4.webcam.mp4", "our camera");

    // Holds the other program's result, and also tells the callback whether that program has had
    // its turn.
    std::optional<Result<PlacedRecording>> other;
    auto const placed = place_recording(work / "recording.mp4", wanted,
        [&](fs::path const& chosen) {
            // The callback runs again when this recording moves on to its next name. The other one
            // must take the first name only, or it would take "-2" as well.
            if (other)
                return;
            // The other recording is placed from inside this one's callback, on the same thread,
            // so the race falls at the same point in every run. It gets an empty callback of its
            // own, which keeps it from starting a third placement.
            other = place_recording(other_work / "recording.mp4", chosen, {}, cursor_writer(c.theirs, "their cursor"));
            write(chosen.string() + ".thumb.jpg", "their thumb");
        },
        cursor_writer(c.ours, "our cursor"));

    ASSERT_TRUE(other && other->is_ok());
    ASSERT_EQ(other->value().path, wanted);
    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    auto const second = output / "vimlo-20260101-120005-2.mp4";
    EXPECT_EQ(placed.value().path, second);
    std::set<std::string> expected;
    // Checks a file's bytes and notes its name, so that the set holds just the names that may be
    // in the folder at the end.
    auto expect = [&](fs::path const& path, std::string const& bytes) {
        expected.insert(path.filename());
        EXPECT_EQ(test::read_bytes(path), bytes) << path.filename();
    };
    expect(wanted, "theirs");
    expect(wanted.string() + ".thumb.jpg", "their thumb");
    expect(second, "ours");
    if (c.theirs.webcam)
        expect(wanted.string() + ".webcam.mp4", "their camera");
    if (c.theirs.cursor)
        expect(wanted.string() + ".cursor.json", "their cursor");
    if (c.ours.webcam)
        expect(second.string() + ".webcam.mp4", "our camera");
    if (c.ours.cursor)
        expect(second.string() + ".cursor.json", "our cursor");
    std::set<std::string> names;
    for (auto const& entry : fs::directory_iterator(output))
        names.insert(entry.path().filename());
    // Comparing the whole folder finds what the byte checks cannot, such as our camera file left
    // beside the name the other recording won. With all side files on both sides the folder holds
    // seven entries.
    EXPECT_EQ(names, expected);
}

// The cases move the point where the two collide. When theirs has no camera but has a cursor file,
// our camera can reach the first name before the clash and must be taken back. When theirs has no
// side files, the clash is over the recording's own name.
INSTANTIATE_TEST_SUITE_P(Interleavings, PlaceRecordingRace,
    testing::Values(RaceCase { "both with both side files", { true, true }, { true, true } },
        RaceCase { "ours meets their cursor side file", { true, true }, { false, true } },
        RaceCase { "our camera moved before their cursor side file is met", { false, true }, { true, true } },
        RaceCase { "theirs with no side files", { false, false }, { true, true } },
        RaceCase { "ours with no side files", { true, true }, { false, false } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// An output folder on another disk than the work folder (changed during the take): the file is
// copied in whole under a hidden name, then named.
TEST(PlaceRecordingAcrossDisks, CopiesInWholeThenNames)
{
    test::TempDir root;
    auto const work = root.path() / "work";
    auto const output = root.path() / "other disk";
    fs::create_directories(work);
    fs::create_directories(output);
    // A tmpfs is a file system of its own, so a plain rename into it fails and the bytes must be
    // copied. Mounting needs privileges that a test run may lack, and then the test is skipped.
    if (::mount("tmpfs", output.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a second disk here: " << std::strerror(errno);
    write(work / "recording.mp4", std::string(100000, 'v'));
    write(output / "vimlo-20260101-120005.mp4", "theirs");

    auto const placed = place_recording(work / "recording.mp4", output / "vimlo-20260101-120005.mp4");

    // All that is needed from the folder is read before the unmount, which hides the files. The
    // assertions wait until after it, so that a failing one cannot return with the disk still
    // mounted.
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(output))
        names.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted. "-" sorts before ".", which puts
    // the "-2" name first in the expected list.
    std::sort(names.begin(), names.end());
    std::string const theirs = test::read_bytes(output / "vimlo-20260101-120005.mp4");
    // value() is read only after a success; a failure leaves an empty string here and is reported
    // after the unmount.
    std::string const ours = placed.is_ok() ? test::read_bytes(placed.value().path) : std::string();
    ::umount2(output.c_str(), MNT_DETACH);

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_EQ(placed.value().path, output / "vimlo-20260101-120005-2.mp4");
    EXPECT_EQ(ours, std::string(100000, 'v'));
    EXPECT_EQ(theirs, "theirs");
    EXPECT_EQ(names, (std::vector<std::string> { "vimlo-20260101-120005-2.mp4", "vimlo-20260101-120005.mp4" }))
        << "no hidden copy is left";
}

// The recording fits on the other disk and its webcam side file does not: the recording is
// placed, the failure is said, and the side file stays where it was made for a later try.
TEST(PlaceRecordingAcrossDisks, AWebcamSideFileThatDoesNotFitStaysAndIsTold)
{
    test::TempDir root;
    auto const work = root.path() / "work";
    auto const output = root.path() / "other disk";
    fs::create_directories(work);
    fs::create_directories(output);
    // One mebibyte is 1048576 bytes: room for the recording's 100000 but not for the 2000000 of
    // the webcam file.
    if (::mount("tmpfs", output.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a second disk here: " << std::strerror(errno);
    write(work / "recording.mp4", std::string(100000, 'v'));
    write(work / "recording.mp4.webcam.mp4", std::string(2000000, 'c'));

    auto const placed = place_recording(work / "recording.mp4", output / "vimlo-20260101-120005.mp4");

    bool const side_there = fs::exists(output / "vimlo-20260101-120005.mp4.webcam.mp4");
    auto const left = std::distance(fs::directory_iterator(output), fs::directory_iterator());
    ::umount2(output.c_str(), MNT_DETACH);

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_EQ(placed.value().path, output / "vimlo-20260101-120005.mp4");
    // The side file has a result of its own inside a successful placement, so a caller that checks
    // only the outer result would miss this failure.
    ASSERT_TRUE(placed.value().webcam.is_error());
    EXPECT_EQ(placed.value().webcam.error().text(), "No space left on device (os error 28)");
    EXPECT_FALSE(side_there);
    EXPECT_EQ(left, 1) << "nothing but the recording: no hidden copy";
    // The full size shows that the source is neither removed nor shortened when its copy fails.
    EXPECT_EQ(fs::file_size(work / "recording.mp4.webcam.mp4"), 2000000u);
}

TEST(NumberedPath, PutsTheNumberBeforeTheExtension)
{
    EXPECT_EQ(numbered_path("/o/vimlo-20260101-120005.mp4", 2), fs::path("/o/vimlo-20260101-120005-2.mp4"));
    // Only the last dot starts the extension, so ".v1" stays in the stem and 12 goes after it.
    EXPECT_EQ(numbered_path("/o/it's.v1.mp4", 12), fs::path("/o/it's.v1-12.mp4"));
}

} // namespace
} // namespace vimlo
