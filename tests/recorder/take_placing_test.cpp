// Where a stop puts a take: under the name asked for or the next free one, never in the place of
// another recording's file, its side files beside it before its own name comes, and across disks
// by whole copies.

#include "recorder/take_placing.h"

#include "support/child_process.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <thread>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

void write(fs::path const& path, std::string const& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

InputSamples points(int count)
{
    InputSamples samples;
    for (int i = 0; i < count; ++i)
        samples.points.push_back({ i * 0.02, 10 + i, 20 + i });
    return samples;
}

// A take as its session leaves it: one screen segment and one webcam segment, copied from one
// pair made once.
class Take {
public:
    explicit Take(fs::path work)
        : m_work(std::move(work))
    {
        static test::TempDir const made;
        static bool const once = [] {
            test::make_video(made.path() / "seg.mp4", 1.0, 160, 120);
            test::make_video(made.path() / "cam.mp4", 1.0, 96, 96);
            return true;
        }();
        (void)once;
        fs::create_directories(m_work);
        fs::copy_file(made.path() / "seg.mp4", m_work / "seg-000.mp4");
        fs::copy_file(made.path() / "cam.mp4", m_work / "cam-000.mp4");
    }

    TakePieces pieces(bool webcam = true) const
    {
        return { { m_work / "seg-000.mp4" }, webcam ? std::vector<fs::path> { m_work / "cam-000.mp4" } : std::vector<fs::path> {}, {} };
    }

    std::string webcam_bytes() const { return test::read_bytes(m_work / "cam-000.mp4"); }

    Result<PlacedTake> stop(fs::path const& wanted, bool webcam = true, bool cursor = true) const
    {
        std::optional<CursorTrack> track;
        if (cursor)
            track = CursorTrack { 160, 120, true, points(30) };
        return place_stopped_take(pieces(webcam), m_work, wanted, track);
    }

private:
    fs::path m_work;
};

struct TakenCase {
    char const* what;
    std::vector<std::string> present; // names already in the output folder
    std::string placed;               // the name the recording takes
};

class PlaceStoppedTake : public testing::TestWithParam<TakenCase> {
protected:
    test::TempDir m_root;
    fs::path m_output { m_root.path() / "Vimlo" };
    fs::path m_work { m_output / ".vimlo-session-20260101-120000" };
};

// A recording never takes the place of a file that is there, nor a name whose side files are
// there: they belong to another recording (or to one deleted), and would pass for its own.
TEST_P(PlaceStoppedTake, TakesTheFirstNameWhoseFilesAreAllFreeWithItsSideFiles)
{
    Take const take(m_work);
    for (auto const& name : GetParam().present) {
        if (name.ends_with(".link"))
            fs::create_symlink(m_root.path() / "nowhere", m_output / name.substr(0, name.size() - 5));
        else
            write(m_output / name, "theirs " + name);
    }
    auto const webcam = take.webcam_bytes();

    auto const placed = take.stop(m_output / "vimlo-20260101-120005.mp4");

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    ASSERT_TRUE(placed.value().side_files.is_ok()) << placed.value().side_files.error().text();
    auto const& path = placed.value().path;
    EXPECT_EQ(path, m_output / GetParam().placed);
    EXPECT_NEAR(test::duration_of(test::probe_media(path)), 1.0, 0.15);
    EXPECT_EQ(test::read_bytes(path.string() + ".webcam.mp4"), webcam);
    auto const cursor = nlohmann::json::parse(test::read_bytes(path.string() + ".cursor.json"));
    EXPECT_EQ(cursor["points"].size(), 30u);
    EXPECT_FALSE(fs::exists(m_work)) << "the work folder goes once the take is placed";
    for (auto const& name : GetParam().present) {
        if (!name.ends_with(".link")) {
            EXPECT_EQ(test::read_bytes(m_output / name), "theirs " + name) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Names, PlaceStoppedTake,
    testing::Values(TakenCase { "free", {}, "vimlo-20260101-120005.mp4" },
        TakenCase { "recording there", { "vimlo-20260101-120005.mp4" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "two there", { "vimlo-20260101-120005.mp4", "vimlo-20260101-120005-2.mp4" }, "vimlo-20260101-120005-3.mp4" },
        TakenCase { "cursor side file left", { "vimlo-20260101-120005.mp4.cursor.json" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "webcam side file left", { "vimlo-20260101-120005.mp4.webcam.mp4" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "thumbnail left", { "vimlo-20260101-120005.mp4.thumb.jpg" }, "vimlo-20260101-120005-2.mp4" },
        TakenCase { "dangling link", { "vimlo-20260101-120005.mp4.link" }, "vimlo-20260101-120005-2.mp4" }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Programs stopping in the same second race for one name: each take gets a name of its own with
// its own side files, and none is lost.
TEST(PlaceStoppedTakesAtOnce, EveryTakeKeepsANameOfItsOwnWithItsOwnSideFiles)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    constexpr int takes = 8;
    std::vector<std::unique_ptr<Take>> made;
    for (int i = 0; i < takes; ++i)
        made.push_back(std::make_unique<Take>(output / (".vimlo-session-20260101-12000" + std::to_string(i))));
    std::vector<std::optional<Result<PlacedTake>>> placed(takes);
    std::vector<std::thread> stops;
    for (int i = 0; i < takes; ++i)
        stops.emplace_back([&, i] { placed[i] = made[i]->stop(output / "vimlo-20260101-120005.mp4", i % 2 == 0, i % 3 != 0); });
    for (auto& stop : stops)
        stop.join();

    std::set<fs::path> paths;
    std::set<std::string> expected;
    for (int i = 0; i < takes; ++i) {
        ASSERT_TRUE(placed[i] && placed[i]->is_ok()) << (placed[i] ? placed[i]->error().text() : "");
        ASSERT_TRUE(placed[i]->value().side_files.is_ok());
        auto const& path = placed[i]->value().path;
        paths.insert(path);
        expected.insert(path.filename());
        EXPECT_EQ(fs::exists(path.string() + ".webcam.mp4"), i % 2 == 0) << path;
        EXPECT_EQ(fs::exists(path.string() + ".cursor.json"), i % 3 != 0) << path;
        if (i % 2 == 0)
            expected.insert(path.filename().string() + ".webcam.mp4");
        if (i % 3 != 0)
            expected.insert(path.filename().string() + ".cursor.json");
    }
    EXPECT_EQ(paths.size(), std::size_t(takes));
    EXPECT_EQ(test::names_in(output), expected) << "nothing else is left in the output folder";
}

// An output folder on another disk than the work folder (changed during the take): each file is
// copied in whole under a hidden name, then named, and no copy is left.
TEST(PlaceStoppedTakeAcrossDisks, CopiesInWholeThenNamesAndLeavesNoCopy)
{
    test::TempDir root;
    test::SmallDisk const disk(root.path() / "other disk", 8);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
    auto const& output = disk.folder();
    Take const take(root.path() / "Videos" / ".vimlo-session-20260101-120000");
    auto const webcam = take.webcam_bytes();
    write(output / "vimlo-20260101-120005.mp4", "theirs");

    auto const placed = take.stop(output / "vimlo-20260101-120005.mp4");

    auto const names = test::names_in(output);
    auto const theirs = test::read_bytes(output / "vimlo-20260101-120005.mp4");
    auto const duration = placed.is_ok() ? test::duration_of(test::probe_media(placed.value().path)) : 0.0;
    auto const copied = placed.is_ok() ? test::read_bytes(placed.value().path.string() + ".webcam.mp4") : std::string();

    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_TRUE(placed.value().side_files.is_ok());
    EXPECT_EQ(placed.value().path, output / "vimlo-20260101-120005-2.mp4");
    EXPECT_NEAR(duration, 1.0, 0.15);
    EXPECT_EQ(copied, webcam);
    EXPECT_EQ(theirs, "theirs");
    EXPECT_EQ(names,
        (std::set<std::string> { "vimlo-20260101-120005-2.mp4", "vimlo-20260101-120005-2.mp4.cursor.json",
            "vimlo-20260101-120005-2.mp4.webcam.mp4", "vimlo-20260101-120005.mp4" }))
        << "no hidden copy is left";
}

// The recording fits on the other disk and its webcam side file does not: the recording is
// placed, the failure is said, and the work folder keeps what the side file is made of.
TEST(PlaceStoppedTakeAcrossDisks, AWebcamSideFileThatDoesNotFitIsToldAndKeptForLater)
{
    test::TempDir root;
    auto const work = root.path() / "Videos" / ".vimlo-session-20260101-120000";
    Take const take(work);
    // A webcam segment larger than the other disk: lossless noise.
    auto const camera = work / "cam-000.mp4";
    fs::remove(camera);
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc2=s=320x240:r=30:d=1,noise=alls=100:allf=t", "-c:v", "libx264", "-preset", "ultrafast", "-crf", "0",
                  "-pix_fmt", "yuv420p", camera.string() }),
        0);
    ASSERT_GT(fs::file_size(camera), 1'500'000u);
    test::SmallDisk const disk(root.path() / "other disk", 1);
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a second disk here: " << disk.why_not();
    auto const& output = disk.folder();

    auto const placed = take.stop(output / "vimlo-20260101-120005.mp4", true, false);

    auto const names = test::names_in(output);
    ASSERT_TRUE(placed.is_ok()) << placed.error().text();
    EXPECT_EQ(placed.value().path, output / "vimlo-20260101-120005.mp4");
    ASSERT_TRUE(placed.value().side_files.is_error());
    EXPECT_EQ(placed.value().side_files.error().text(),
        "녹화는 저장했지만 웹캠 영상을 저장하지 못했습니다: No space left on device (os error 28) (다음에 Vimlo를 열 때 다시 "
        "시도합니다)");
    EXPECT_EQ(names, std::set<std::string> { "vimlo-20260101-120005.mp4" }) << "nothing but the recording: no hidden copy";
    EXPECT_EQ(test::names_in(work), (std::set<std::string> { "cam-000.mp4", "placing", "recording.mp4.webcam.mp4" }));
}

TEST(NumberedPath, PutsTheNumberBeforeTheExtension)
{
    EXPECT_EQ(numbered_path("/o/vimlo-20260101-120005.mp4", 2), fs::path("/o/vimlo-20260101-120005-2.mp4"));
    EXPECT_EQ(numbered_path("/o/it's.v1.mp4", 12), fs::path("/o/it's.v1-12.mp4"));
}

} // namespace
} // namespace vimlo
