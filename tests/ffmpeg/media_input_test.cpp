// Every file ffmpeg reads as media is read as its one format through the file protocol alone: a
// text playlist or a concat script under a segment's or a recording's name opens nothing it
// names, and what ffmpeg says of a file the program holds open reads as ffmpeg's own words.

#include "ffmpeg/media_input.h"

#include "ffmpeg/diagnostics_text.h"
#include "ffmpeg/join.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_content.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/run.h"
#include "platform/regular_file.h"
#include "support/media.h"
#include "support/open_watch.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using Arguments = std::vector<std::string>;

TEST(MediaInputArguments, NameTheFormatAndLocalFilesOnly)
{
    EXPECT_EQ(media_input("/v/rec.mp4", MediaFormat::Mp4), (Arguments { "-protocol_whitelist", "file", "-f", "mp4", "-i", "/v/rec.mp4" }));
    EXPECT_EQ(media_input("/w/system.wav", MediaFormat::Wav), (Arguments { "-protocol_whitelist", "file", "-f", "wav", "-i", "/w/system.wav" }));
    EXPECT_EQ(media_input("/proc/self/fd/9", MediaFormat::Gif), (Arguments { "-protocol_whitelist", "file", "-f", "gif", "-i", "/proc/self/fd/9" }));
    EXPECT_EQ(media_input("/v/a.webm", MediaFormat::WebM), (Arguments { "-protocol_whitelist", "file", "-f", "webm", "-i", "/v/a.webm" }));
    EXPECT_EQ(concat_arguments("/w/joined.concat.txt", "/w/joined.mp4"),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-format_whitelist", "concat,mov", "-f", "concat",
            "-safe", "0", "-i", "/w/joined.concat.txt", "-c", "copy", "/w/joined.mp4" }));
    EXPECT_EQ(faststart_arguments("/w/joined.mp4", "/w/recording.mp4"),
        (Arguments { "-y", "-hide_banner", "-loglevel", "error", "-protocol_whitelist", "file", "-f", "mp4", "-i", "/w/joined.mp4", "-c", "copy",
            "-movflags", "+faststart", "/w/recording.mp4" }));
}

struct ReaderCase {
    char const* what;
    // Reads `planted` (a playlist under a segment's name) beside the real segment `segment` in the
    // same folder; true when it read nothing of the file the playlist names.
    std::function<bool(fs::path const& planted, fs::path const& segment)> read_nothing_of_it;
};

void PrintTo(ReaderCase const& value, std::ostream* out) { *out << value.what; }

class PlaylistUnderASegmentsName : public testing::TestWithParam<ReaderCase> { };

// A playlist that names a video in a folder of its own, put where a segment or a recording is:
// no reading of it opens that video.
TEST_P(PlaylistUnderASegmentsName, OpensNothingItNames)
{
    test::TempDir root;
    auto const work = root.path() / "work";
    auto const elsewhere = root.path() / "Private";
    fs::create_directories(work);
    fs::create_directories(elsewhere);
    test::make_video(elsewhere / "family.ts", 2);
    auto const segment = work / "seg-000.mp4";
    test::make_video(segment, 1);
    auto const planted = work / "seg-001.mp4";
    std::ofstream(planted) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\n../Private/family.ts\n#EXT-X-ENDLIST\n"
                           << std::string(1100, '#') << "\n";
    test::OpenWatch watch({ elsewhere / "family.ts" });

    EXPECT_TRUE(GetParam().read_nothing_of_it(planted, segment));
    EXPECT_EQ(watch.opened(), std::vector<std::string> {});
}

INSTANTIATE_TEST_SUITE_P(Readers, PlaylistUnderASegmentsName,
    testing::Values(
        ReaderCase { "probe",
            [](fs::path const& planted, fs::path const&) { return probe_stream_facts(planted) == StreamFacts {}; } },
        ReaderCase { "probe_held",
            [](fs::path const& planted, fs::path const&) {
                auto const file = platform::RegularFile::open(planted, platform::Links::Refuse);
                return file.is_ok() && probe_stream_facts(file.value().held_path()) == StreamFacts {};
            } },
        ReaderCase { "content",
            [](fs::path const& planted, fs::path const&) { return ffmpeg_finds_content(planted, StreamKind::Video).is_error(); } },
        ReaderCase { "faststart_remux",
            [](fs::path const& planted, fs::path const&) {
                auto const out = planted.parent_path() / "remuxed.mp4";
                return faststart_remux(planted, out).is_error() && !fs::exists(out);
            } },
        ReaderCase { "join",
            [](fs::path const& planted, fs::path const& segment) {
                auto const out = planted.parent_path() / "joined.mp4";
                (void)concat_segments({ segment, planted }, out);
                // Whatever the join made holds the segment's second alone.
                return !fs::exists(out) || test::duration_of(test::probe_media(out)) < 1.5;
            } }),
    [](auto const& info) { return std::string(info.param.what); });

struct HeldCase {
    char const* what;
    std::string text;
    Arguments arguments;
    std::string kept;
};

void PrintTo(HeldCase const& value, std::ostream* out) { *out << value.what; }

class HeldPathsInDiagnostics : public testing::TestWithParam<HeldCase> { };

TEST_P(HeldPathsInDiagnostics, AreTakenOut)
{
    EXPECT_EQ(without_held_paths(GetParam().text, GetParam().arguments), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Texts, HeldPathsInDiagnostics,
    testing::Values(
        HeldCase { "a_line_that_starts_with_one", "[mov] moov atom not found\n/proc/self/fd/7: Invalid data found when processing input\n",
            { "-f", "mp4", "-i", "/proc/self/fd/7" }, "[mov] moov atom not found\nInvalid data found when processing input\n" },
        HeldCase { "one_among_words", "Error opening input file /proc/self/fd/7/seg-000.mp4.", { "-i", "/proc/self/fd/7/seg-000.mp4" },
            "Error opening input file ." },
        HeldCase { "the_longer_first", "/proc/self/fd/12: x; /proc/self/fd/1 y", { "/proc/self/fd/1", "/proc/self/fd/12" }, "x;  y" },
        HeldCase { "a_path_given_by_name_stays", "/v/rec.mp4: Invalid data found when processing input", { "-i", "/v/rec.mp4" },
            "/v/rec.mp4: Invalid data found when processing input" },
        HeldCase { "one_not_among_the_arguments_stays", "/proc/self/fd/8: no", { "-i", "/proc/self/fd/7" }, "/proc/self/fd/8: no" }),
    [](auto const& info) { return std::string(info.param.what); });

// What a failed run says of a file the program holds open names no descriptor of the program's.
TEST(HeldPathsInDiagnostics, AreNotInTheErrorOfARun)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "vimlo-a.mp4") << "not a video\n";
    auto const file = platform::RegularFile::open(folder.path() / "vimlo-a.mp4", platform::Links::Refuse);
    ASSERT_TRUE(file.is_ok());
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error" });
    command.value().args(media_input(file.value().held_path(), MediaFormat::Mp4));
    command.value().args({ "-f", "null", "-" });

    auto const result = run_ffmpeg(command.release_value());

    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "ffmpeg 처리 실패: Invalid data found when processing input");
}

} // namespace
} // namespace vimlo
