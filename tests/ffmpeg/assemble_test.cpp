/*
 * Assembles recordings from small generated videos and sounds, and checks both the resulting media
 * and what is left on disk. Some tests call make_recording_in_work_folder and look at the
 * intermediate files; the others go through stop(), which also places the result in the output
 * folder. A placed recording takes the work folder with it, while a failed attempt leaves the
 * folder's material for another try. The mix argument cases at the end compare lists only and run
 * nothing.
 */
#include "ffmpeg/assemble.h"

#include "ffmpeg/quiet_run.h"
#include "recorder/take_placing.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

class Assemble : public testing::Test {
protected:
    Assemble()
    {
        fs::create_directories(work);
    }
    // The index is padded to three digits, so segment(1, 1) writes seg-001.mp4 with one second of
    // video.
    fs::path segment(int index, double seconds)
    {
        auto path = work / fmt::format("seg-{:03}.mp4", index);
        test::make_video(path, seconds);
        return path;
    }
    // Made and placed as a stop does it.
    Result<PlacedTake> stop(std::vector<fs::path> const& segments, std::vector<fs::path> const& cameras,
        std::vector<fs::path> const& wavs)
    {
        return place_stopped_take({ segments, cameras, wavs }, work, recording, std::nullopt);
    }
    // The size picks the kind of failure: up to 1024 bytes a file is too small to count as usable
    // output, while 5000 bytes pass that limit and fail only when something tries to read them as
    // media. The temporary stream closes at the end of its statement, so the bytes are on disk
    // before the path is returned.
    fs::path junk(std::string const& name, std::size_t bytes)
    {
        auto path = work / name;
        std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
        return path;
    }

    // Must stay ahead of the two paths: members are initialised in the order of declaration, and
    // both paths are built from root.path().
    test::TempDir root;
    fs::path work { root.path() / "out folder" / ".vimlo-session-20260101-120000" };
    fs::path recording { root.path() / "out folder" / "vimlo-20260101-120005.mp4" };
};

TEST_F(Assemble, WithoutAUsableSegmentTheWorkFolderStays)
{
    test::make_wav(work / "system.wav", 1.0);
    // The sound is a proper WAV, but sound alone makes no recording; the only segment is exactly
    // 1024 bytes and so one byte short of usable.
    auto result = stop({ junk("seg-000.mp4", 1024) }, {}, { work / "system.wav" });
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "녹화된 영상이 없습니다. 캡처 소스를 확인하세요.");
    EXPECT_TRUE(fs::exists(work / "seg-000.mp4"));
    EXPECT_TRUE(fs::exists(work / "system.wav"));
    EXPECT_FALSE(fs::exists(recording));
}

TEST_F(Assemble, OneUsableSegmentIsRemuxedWithoutAJoin)
{
    // The first segment is dropped for its size, which leaves one. The missing joined.mp4 below
    // shows that the join step was skipped and not merely run on a single file.
    auto const made = make_recording_in_work_folder({ junk("seg-000.mp4", 1024), segment(1, 1) }, {}, {}, work);
    ASSERT_TRUE(made.is_ok()) << made.error().text();
    EXPECT_EQ(made.value().path, work / "recording.mp4");
    EXPECT_FALSE(fs::exists(work / "joined.mp4"));
    EXPECT_TRUE(test::index_before_media_data(made.value().path));
    auto const probe = test::probe_media(made.value().path);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_TRUE(test::codecs_of(probe, "audio").empty());
}

TEST_F(Assemble, ThreeSegmentsAndTwoWavsMakeOneFastStartRecordingWithAac)
{
    // The two sounds differ in rate, channels and length on purpose. The shorter microphone track
    // must neither cut the mix nor the video, so 3 s are expected below.
    test::make_wav(work / "system.wav", 3.0, 48000, 2);
    test::make_wav(work / "mic.wav", 2.0, 44100, 1);
    auto const made = make_recording_in_work_folder({ segment(0, 1), segment(1, 1), segment(2, 1) }, {},
        { work / "system.wav", work / "mic.wav" }, work);
    ASSERT_TRUE(made.is_ok()) << made.error().text();
    EXPECT_TRUE(made.value().facts.has_video);
    EXPECT_NEAR(made.value().facts.duration_seconds, 3.0, 0.2);
    // The joined video is an intermediate file that stays beside recording.mp4, since this call
    // does not clean up the work folder.
    EXPECT_TRUE(fs::exists(work / "joined.mp4"));
    EXPECT_TRUE(test::index_before_media_data(made.value().path));
    auto const probe = test::probe_media(made.value().path);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_EQ(test::codecs_of(probe, "audio"), std::vector<std::string> { "aac" });
    EXPECT_NEAR(test::duration_of(probe), 3.0, 0.2);
}

TEST_F(Assemble, AMixThatFailsGivesARecordingWithoutSound)
{
    // Large enough not to be taken for an empty file, but not a WAV, so ffmpeg cannot mix it. The
    // stop still succeeds, and the index must be at the front even though the mixing step produced
    // nothing.
    auto const wav = junk("system.wav", 5000);
    ASSERT_TRUE(stop({ segment(0, 1) }, {}, { wav }).is_ok());
    auto const probe = test::probe_media(recording);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_TRUE(test::codecs_of(probe, "audio").empty());
    EXPECT_TRUE(test::index_before_media_data(recording));
}

// Nothing is answered as a recording that cannot be read back as one.
TEST_F(Assemble, ASegmentThatIsNoVideoGivesNoRecordingAndStays)
{
    // Over the size limit, so it takes reading the media to find out that it is no video. The user
    // sees the same message as for a segment that is too small.
    auto const video = junk("seg-000.mp4", 5000);
    auto result = stop({ video }, {}, {});
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "녹화된 영상이 없습니다. 캡처 소스를 확인하세요.");
    EXPECT_FALSE(fs::exists(recording));
    EXPECT_EQ(test::read_bytes(video), std::string(5000, 'x'));
}

TEST_F(Assemble, OneUsableWebcamSegmentIsCopiedToTheSideFile)
{
    auto const camera = work / "cam-000.mp4";
    test::make_video(camera, 1, 160, 120);
    // Read before the stop, because the work folder and the camera file in it are gone afterwards.
    // The second camera file has 1000 bytes and is dropped; equal bytes then show that the
    // remaining one was neither encoded nor remuxed.
    auto const camera_bytes = test::read_bytes(camera);
    ASSERT_TRUE(stop({ segment(0, 1) }, { camera, junk("cam-001.mp4", 1000) }, {}).is_ok());
    auto side = recording;
    // += appends to the file name without a separator, giving
    // vimlo-20260101-120005.mp4.webcam.mp4; /= would name a file inside a folder.
    side += ".webcam.mp4";
    EXPECT_EQ(test::read_bytes(side), camera_bytes);
}

TEST_F(Assemble, SeveralWebcamSegmentsAreJoinedIntoTheSideFile)
{
    std::vector<fs::path> cameras;
    for (int i = 0; i < 2; ++i) {
        cameras.push_back(work / fmt::format("cam-{:03}.mp4", i));
        test::make_video(cameras.back(), 1, 160, 120);
    }
    ASSERT_TRUE(stop({ segment(0, 1), segment(1, 1) }, cameras, {}).is_ok());
    auto side = recording;
    side += ".webcam.mp4";
    auto const probe = test::probe_media(side);
    EXPECT_NEAR(test::duration_of(probe), 2.0, 0.15);
    // The join writes its list beside its output, here the output folder, so a leftover would be
    // visible to the user.
    EXPECT_FALSE(fs::exists(root.path() / "out folder" / "vimlo-20260101-120005.mp4.webcam.concat.txt"));
}

// A stop and the recovery assemble through here: a recording (or side file) of the same name
// stays as it is, and this one takes the next free name with its webcam side file.
TEST_F(Assemble, NeverReplacesAFileThatIsThere)
{
    // Plain text is enough: only the name being taken and the bytes staying the same matter.
    std::ofstream(recording, std::ios::binary) << "an earlier recording";
    auto earlier_webcam = recording;
    earlier_webcam += ".webcam.mp4";
    std::ofstream(earlier_webcam, std::ios::binary) << "its webcam";
    auto const camera = work / "cam-000.mp4";
    test::make_video(camera, 1, 160, 120);

    auto const camera_bytes = test::read_bytes(camera);
    auto const made = stop({ segment(0, 1) }, { camera }, {});

    ASSERT_TRUE(made.is_ok()) << made.error().text();
    // The number goes before the extension, and the side file below is named after the numbered
    // recording, which keeps the pair together.
    EXPECT_EQ(made.value().path, root.path() / "out folder" / "vimlo-20260101-120005-2.mp4");
    EXPECT_EQ(test::read_bytes(recording), "an earlier recording");
    EXPECT_EQ(test::read_bytes(earlier_webcam), "its webcam");
    EXPECT_EQ(test::codecs_of(test::probe_media(made.value().path), "video"), std::vector<std::string> { "h264" });
    EXPECT_EQ(test::read_bytes(made.value().path.string() + ".webcam.mp4"), camera_bytes);
    EXPECT_FALSE(fs::exists(work)) << "moved, not copied, and the work folder gone";
}

// Cut short by its deadline (a program that exits), the assembly leaves nothing in the output
// folder and everything in the work folder.
TEST_F(Assemble, CutByItsDeadlineLeavesTheOutputFolderAsItWas)
{
    test::make_wav(work / "system.wav", 2.0);
    auto const segments = std::vector<fs::path> { segment(0, 1), segment(1, 1) };

    // The lambda limits the deadline's lifetime to this one stop. The deadline has already passed
    // when it is set, so the attempt is cut at once, and the later stop in this test runs without
    // it.
    auto const made = [&] {
        ChildRunDeadline const deadline(std::chrono::steady_clock::now());
        return stop(segments, {}, { work / "system.wav" });
    }();

    ASSERT_TRUE(made.is_error());
    EXPECT_EQ(made.error(), deadline_passed_error());
    // The iterator does not descend into folders, so a count of 1 leaves room for the work folder
    // and nothing else.
    EXPECT_EQ(std::distance(fs::directory_iterator(recording.parent_path()), fs::directory_iterator()), 1)
        << "only the work folder";
    for (auto const& kept : { "seg-000.mp4", "seg-001.mp4", "system.wav" })
        EXPECT_TRUE(fs::exists(work / kept)) << kept;
    EXPECT_TRUE(stop(segments, {}, { work / "system.wav" }).is_ok()) << "a later try makes it";
}

struct MixCase {
    // Has spaces, which GoogleTest does not accept in test names, so the generator below maps it
    // to Both or SystemOnly. A third case would also become SystemOnly and clash unless the
    // generator learns its name.
    char const* what;
    std::vector<fs::path> wavs;
    // When known, it ends the output through -t with six decimals, so 12.3456789 becomes
    // 12.345679. Without it the list falls back to -shortest.
    std::optional<double> video_seconds;
    std::vector<std::string> args;
};

class MixArguments : public testing::TestWithParam<MixCase> { };

TEST_P(MixArguments, MapTheVideoAndTheMixedSound)
{
    EXPECT_EQ(mix_arguments("/w/joined.mp4", GetParam().wavs, "/o/rec.mp4", GetParam().video_seconds), GetParam().args);
}

// Input 0 is the video, so the sounds count from 1. A single sound is mapped directly as 1:a,
// while two are first brought to 48000 Hz and mixed into [aout]. normalize=0 keeps amix from
// lowering each sound by the number of inputs, and duration=longest lets the longer one run out.
INSTANTIATE_TEST_SUITE_P(Wavs, MixArguments,
    testing::Values(
        MixCase { "system sound only", { "/w/system.wav" }, 12.3456789,
            { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "/w/joined.mp4",
                "-protocol_whitelist", "file", "-f", "wav", "-i", "/w/system.wav", "-map", "0:v", "-map",
                "1:a", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart", "-t", "12.345679",
                "/o/rec.mp4" } },
        MixCase { "both sources", { "/w/system.wav", "/w/mic.wav" }, std::nullopt,
            { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "/w/joined.mp4",
                "-protocol_whitelist", "file", "-f", "wav", "-i", "/w/system.wav", "-protocol_whitelist", "file", "-f", "wav", "-i",
                "/w/mic.wav",
                "-filter_complex",
                "[1:a]aresample=48000[a0];[2:a]aresample=48000[a1];[a0][a1]amix=inputs=2:duration=longest:normalize=0[aout]",
                "-map", "0:v", "-map", "[aout]", "-c:v", "copy", "-c:a", "aac", "-b:a", "192k", "-movflags", "+faststart",
                "-shortest", "/o/rec.mp4" } }),
    [](auto const& info) { return std::string(info.param.what == std::string("both sources") ? "Both" : "SystemOnly"); });

} // namespace
} // namespace vimlo
