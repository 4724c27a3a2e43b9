/*
 * Reading a file's length, frame size and streams is checked at three levels: the argument lists,
 * the two text parsers fed with literal ffprobe and ffmpeg output, and the whole probes run on
 * real files. The parser tests are tables, while expect_own_facts is the shared check for whole
 * probes. It runs once in this process and once more in a child process, which is this same test
 * program started with a search path that holds ffmpeg but no ffprobe. An environment variable, a
 * test filter and the number of probed files tie that child to the test that starts it. The tests
 * on real files need an ffmpeg that can encode with libx264.
 */
#include "ffmpeg/probes.h"

#include "ffmpeg/container_duration.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/quiet_run.h"
#include "ffmpeg/run.h"
#include "support/child_process.h"
#include "support/fake_program.h"
#include "support/media.h"
#include "support/misleading_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vimlo {
namespace {

TEST(ProbeArguments, AskFfprobeForTheFormatAndStreamsOnlyAndKeepTheDescribedFfmpegRun)
{
    // The whole list is compared, so order counts: ffmpeg's tools apply an option to the input
    // that follows it, and the whitelist and the format would not bind this input if they came
    // after "-i". The path with a blank stays one argument, without quotes.
    EXPECT_EQ(ffprobe_facts_args("/v/a b.mp4"),
        (std::vector<std::string> { "-v", "error", "-show_entries", "format=duration:stream=codec_type,width,height", "-of", "json",
            "-protocol_whitelist", "file", "-f", "mp4", "-i", "/v/a b.mp4" }));
    EXPECT_EQ(input_dump_args("/v/a b.mp4"),
        (std::vector<std::string> { "-hide_banner", "-protocol_whitelist", "file", "-f", "mp4", "-i", "/v/a b.mp4" }));
    // The second argument picks the forced input format; the calls above leave it out and get mp4.
    // A descriptor path such as this one has no file extension that could hint at the format.
    EXPECT_EQ(ffprobe_facts_args("/proc/self/fd/7", MediaFormat::Gif),
        (std::vector<std::string> { "-v", "error", "-show_entries", "format=duration:stream=codec_type,width,height", "-of", "json",
            "-protocol_whitelist", "file", "-f", "gif", "-i", "/proc/self/fd/7" }));
}

struct AnswerCase {
    char const* what;
    std::string answer;
    // In order: length in seconds, frame size, whether there is video, whether there is sound. An
    // absent length or size is nullopt, not zero.
    StreamFacts facts;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AnswerCase. A failing case is then shown by its description instead of a dump of its bytes.
void PrintTo(AnswerCase const& value, std::ostream* out) { *out << value.what; }

class FfprobeAnswer : public testing::TestWithParam<AnswerCase> { };

TEST_P(FfprobeAnswer, GivesTheFormatsLengthAndTheStreams)
{
    EXPECT_EQ(stream_facts_from_ffprobe(GetParam().answer), GetParam().facts);
}

// ffprobe writes the length as a JSON string, so "30.100000" gives 30.1 while the bare number 2
// gives no length. Streams are tried in order for a size: 8x8 and 30000x20 are passed over and
// 2560x1440 is taken. A video stream without a usable size still counts as video, as 0x0 shows.
// JSON that is cut short gives default facts, even though a video stream had already begun in the
// text.
INSTANTIATE_TEST_SUITE_P(Answers, FfprobeAnswer,
    testing::Values(
        AnswerCase { "a recording with sound",
            R"({"programs":[],"streams":[{"codec_type":"video","width":1920,"height":1080},{"codec_type":"audio"}],"format":{"duration":"30.100000"}})",
            { 30.1, VideoSize { 1920, 1080 }, true, true } },
        AnswerCase { "no length", R"({"streams":[{"codec_type":"video","width":320,"height":240}],"format":{}})",
            { std::nullopt, VideoSize { 320, 240 }, true, false } },
        AnswerCase { "sizes out of range passed over for a later stream",
            R"({"streams":[{"codec_type":"video","width":8,"height":8},{"codec_type":"video","width":30000,"height":20},{"codec_type":"video","width":2560,"height":1440}]})",
            { std::nullopt, VideoSize { 2560, 1440 }, true, false } },
        AnswerCase { "no size in range", R"({"streams":[{"codec_type":"video","width":0,"height":0}],"format":{"duration":"1.5"}})",
            { 1.5, std::nullopt, true, false } },
        AnswerCase { "sound only", R"({"streams":[{"codec_type":"audio"}],"format":{"duration":"2.000000"}})", { 2.0, std::nullopt, false, true } },
        AnswerCase { "values of the wrong kinds",
            R"({"streams":[{"codec_type":"video","width":"320","height":-240},{"codec_type":7}],"format":{"duration":2}})",
            { std::nullopt, std::nullopt, true, false } },
        AnswerCase { "a length that is no time", R"({"format":{"duration":"-1.5"}})", {} },
        AnswerCase { "nothing read", "{\n\n}\n", {} }, AnswerCase { "cut short", R"({"streams":[{"codec_type":"vid)", {} },
        AnswerCase { "empty", "", {} }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct DumpCase {
    char const* what;
    // The path the dump was made from. The parser needs it because ffmpeg repeats the path in the
    // "Input #0" line, where a path with line ends can imitate lines of the dump.
    std::string input;
    std::string dump;
    StreamFacts facts;
};

void PrintTo(DumpCase const& value, std::ostream* out) { *out << value.what; }

class InputDump : public testing::TestWithParam<DumpCase> { };

TEST_P(InputDump, IsReadFromTheInputsOwnLinesOnly)
{
    EXPECT_EQ(stream_facts_from_input_dump(GetParam().dump, GetParam().input), GetParam().facts);
}

// The codec tag 0x31637661 is itself digits, an x and more digits, and it stands before the real
// size in the same line. A looser search for a size would stop there and miss 2560x1440.
std::string const stream_lines = "  Stream #0:0[0x1](und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 2560x1440 [SAR 1:1 DAR 16:9], 30 fps\n"
                                 "    Metadata:\n      handler_name    : VideoHandler\n"
                                 "  Stream #0:1[0x2](und): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo\n";
// The length matches "00:01:05.50": 1 * 60 + 5.5 = 65.5 seconds. Size and streams match
// stream_lines, so the two have to change together.
StreamFacts const own_facts { 65.5, VideoSize { 2560, 1440 }, true, true };

// A recording's dump whose "Duration:" line says `length`.
DumpCase duration_case(char const* what, std::string const& length, std::optional<double> seconds)
{
    // Just the length differs from own_facts, so a refused length must leave the size and the
    // streams as they were read.
    auto facts = own_facts;
    facts.duration_seconds = seconds;
    return { what, "/v/a.mp4",
        "Input #0, mov,mp4, from '/v/a.mp4':\n  Duration: " + length + ", start: 0.000000, bitrate: 5 kb/s\n" + stream_lines, facts };
}

// The decoys in paths and metadata say 0.30 seconds and 40x40, 48x48 or 64x64, so a parser that
// believes one misses 65.5 or 2560x1440. Lengths add up as hours * 3600 + minutes * 60 + seconds:
// "100:00:01.00" is 360001. A number of 306 nines still fits a double, but times 3600 it passes
// the largest one, about 1.8e308, and the length is refused. Signs, blanks, exponents, "inf" and
// "nan" are refused too, although common number parsers take them. The length may also come after
// the streams, as in the case with sizes out of range.
INSTANTIATE_TEST_SUITE_P(Dumps, InputDump,
    testing::Values(
        DumpCase { "a recording", "/v/a.mp4",
            "Input #0, mov,mp4, from '/v/a.mp4':\n  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n" + stream_lines, own_facts },
        DumpCase { "a path repeated in the input line", "/v/Course Video: 64x64, Duration: 00:00:00.30,/Video: 48x48.mp4",
            "Input #0, mov,mp4, from '/v/Course Video: 64x64, Duration: 00:00:00.30,/Video: 48x48.mp4':\n"
            "  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n" + stream_lines,
            own_facts },
        DumpCase { "a path across lines", "/v/a\n  Duration: 00:00:00.30\n  Stream #0:0: Video: h264, 40x40\n.mp4",
            "Input #0, mov,mp4, from '/v/a\n  Duration: 00:00:00.30\n  Stream #0:0: Video: h264, 40x40\n.mp4':\n"
            "  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n" + stream_lines,
            own_facts },
        // ffmpeg writes a control byte of the path as '?'.
        DumpCase { "a path across lines with a control byte", "/v/a\x01\n  Duration: 00:00:00.30\n  Stream #0:0: Video: h264, 40x40\n.mp4",
            "Input #0, mov,mp4, from '/v/a?\n  Duration: 00:00:00.30\n  Stream #0:0: Video: h264, 40x40\n.mp4':\n"
            "  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n" + stream_lines,
            own_facts },
        DumpCase { "metadata", "/v/a.mp4",
            "Input #0, mov,mp4, from '/v/a.mp4':\n  Metadata:\n    title           : Stream #9: Video: h264 40x40, Duration: 00:00:00.30,\n"
            "    comment         : one\n                    :   Duration: 00:00:00.30\n                    :   Stream #0:0: Video: h264, 40x40\n"
            "  Duration: 00:01:05.50, start: 0.000000, bitrate: 5 kb/s\n" + stream_lines,
            own_facts },
        DumpCase { "a length of n/a", "/v/a.mp4", "  Duration: N/A, bitrate: N/A\n  Stream #0:0: Video: h264, none, 1920x1080\n",
            { std::nullopt, VideoSize { 1920, 1080 }, true, false } },
        DumpCase { "sizes out of range", "/v/a.mp4", "  Stream #0:0: Video: rawvideo, 8x8, 30000x20\n  Duration: 01:00:00.25, start: 0\n",
            { 3600.25, std::nullopt, true, false } },
        duration_case("a length with a fraction", "00:01:02.50", 62.5),
        duration_case("a length of more than 99 hours", "100:00:01.00", 360001),
        duration_case("an exponent that overflows", "0:1e308:0", std::nullopt),
        duration_case("hours whose seconds overflow", std::string(306, '9') + ":00:00.00", std::nullopt),
        duration_case("an exponent in the hours", "1e2:00:00.00", std::nullopt),
        duration_case("a point in the minutes", "00:01.5:00.00", std::nullopt),
        duration_case("a sign", "00:00:+5.00", std::nullopt),
        duration_case("a blank inside", "00: 01:02.50", std::nullopt),
        duration_case("a point without a fraction", "00:00:05.", std::nullopt),
        duration_case("infinite seconds", "00:00:inf", std::nullopt),
        duration_case("not a number", "nan:00:00.00", std::nullopt),
        DumpCase { "unreadable", "/v/a.mp4", "[mov,mp4 @ 0x1] moov atom not found\n/v/a.mp4: Invalid data found when processing input\n", {} },
        DumpCase { "nothing", "/v/a.mp4", "", {} }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Puts one file through all five probes, which must agree on what the file holds whatever its path
// or metadata claim. It returns void because the ASSERT inside leaves by a plain return, which
// ends this helper but not the test that called it.
void expect_own_facts(std::filesystem::path const& file)
{
    constexpr VideoSize own_size { test::misleading_width, test::misleading_height };
    // For a file it can't read this probe answers 1920x1080, so the check proves a reading just as
    // long as the misleading size differs from that.
    EXPECT_EQ(probe_video_size(file), own_size);
    EXPECT_NEAR(probe_duration(file), test::misleading_seconds, 0.05);
    auto const input = probe_input_facts(file);
    EXPECT_EQ(input.video_size, own_size);
    EXPECT_NEAR(input.duration_seconds, test::misleading_seconds, 0.05);
    EXPECT_TRUE(input.has_audio);
    auto const media = probe_media_facts(file);
    EXPECT_TRUE(media.has_video);
    EXPECT_NEAR(media.duration_seconds, test::misleading_seconds, 0.05);
    auto const container = probe_container_duration(file);
    // Stops here on an empty answer, since the next line dereferences it.
    ASSERT_TRUE(container.has_value());
    EXPECT_NEAR(*container, test::misleading_seconds, 0.05);
}

// The misleading files, and one in a folder whose name holds a control byte, which ffmpeg writes
// as '?' where it repeats the path.
std::vector<test::MisleadingFile> probed_files()
{
    auto files = test::misleading_files();
    // The first field becomes part of the test's name unchanged, unlike the descriptions in the
    // tables above, which pass through case_name_from. It may therefore hold letters, digits and
    // underscores but no blanks.
    files.push_back({ "a_folder_across_lines_with_a_control_byte",
        "Course\x01\n  Duration: 00:00:00.30, start: 0.000000\n  Stream #0:0: Video: h264, 40x40\nVideo: 64x64",
        "vimlo-20260101-120000.mp4", "" });
    return files;
}

class MisleadingFile : public testing::TestWithParam<test::MisleadingFile> { };

TEST_P(MisleadingFile, IsKnownByWhatItHolds)
{
    test::TempDir folder;
    expect_own_facts(test::make_misleading_file(GetParam(), folder.path()));
}

INSTANTIATE_TEST_SUITE_P(Files, MisleadingFile, testing::ValuesIn(probed_files()),
    [](auto const& info) { return std::string(info.param.what); });

// ffprobe is located once per process, so a process of its own runs the same files with only
// ffmpeg on its search path: the probes then read ffmpeg's own lines.
TEST(MisleadingFileWithoutFfprobe, IsKnownByWhatItHolds)
{
    test::TempDir folder;
    // This folder becomes the child's whole search path. It holds a single link, so ffmpeg is
    // found there and ffprobe is not.
    auto const search = folder.path() / "bin";
    std::filesystem::create_directories(search);
    // "command" is built into the shell, hence the detour through sh. Its answer is the path
    // followed by a line end, which is cut off before the link is made; an empty answer fails the
    // check for a leading slash.
    auto const ffmpeg = test::program_output({ "sh", "-c", "command -v ffmpeg" });
    ASSERT_TRUE(ffmpeg.starts_with('/')) << ffmpeg;
    std::filesystem::create_symlink(ffmpeg.substr(0, ffmpeg.find('\n')), search / "ffmpeg");

    platform::Command command("env");
    // env sets both variables for the child alone, so this process keeps its own search path. The
    // filter repeats the instantiation prefix and the suite name from below and has to follow if
    // either is renamed.
    command.args({ "PATH=" + search.string(), "VIMLO_TEST_WITHOUT_FFPROBE=1", test::this_test_program().string(),
        "--gtest_filter=Files/MisleadingFileWithoutFfprobeInside.*" });
    command.set_stdout(platform::Stdio::pipe()).set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    // If the program could not be run, the outcome holds another alternative and std::get throws,
    // which fails the test.
    auto& output = std::get<platform::Output>(outcome);
    EXPECT_TRUE(output.status.value().success()) << output.stdout_bytes << output.stderr_bytes;
    // A zero exit is not enough, because a filter that matches nothing or tests that skip
    // themselves end that way too. GoogleTest leaves skipped tests out of its passed count, so the
    // count has to equal the number of probed files.
    EXPECT_NE(output.stdout_bytes.find("[  PASSED  ] " + std::to_string(probed_files().size()) + " tests"), std::string::npos)
        << output.stdout_bytes;
}

// In an ordinary run of the test program these tests skip themselves; they do their work inside
// the process started above.
class MisleadingFileWithoutFfprobeInside : public testing::TestWithParam<test::MisleadingFile> { };

TEST_P(MisleadingFileWithoutFfprobeInside, IsKnownByFfmpegsOwnLines)
{
    // Being set is what counts; the variable's value is not looked at.
    if (!std::getenv("VIMLO_TEST_WITHOUT_FFPROBE"))
        GTEST_SKIP() << "runs inside MisleadingFileWithoutFfprobe only";
    // A bare "ffprobe" is the answer when no such program was found. Were one found after all, the
    // checks below could pass without ffmpeg's lines being read, so the test stops here.
    ASSERT_EQ(ffprobe_path(), std::filesystem::path("ffprobe")) << "none beside the test program; the search path has none";
    test::TempDir folder;
    expect_own_facts(test::make_misleading_file(GetParam(), folder.path()));
}

// Built from the same list that the outer test counts, so a file added to probed_files is covered
// in both processes.
INSTANTIATE_TEST_SUITE_P(Files, MisleadingFileWithoutFfprobeInside, testing::ValuesIn(probed_files()),
    [](auto const& info) { return std::string(info.param.what); });

TEST(Probes, ReadAGeneratedFile)
{
    test::TempDir folder;
    // The blank, the apostrophe and the Korean letters must reach the programs unchanged. The
    // apostrophe is also the mark ffmpeg puts around the path in its "Input #0" line.
    auto const file = folder.path() / "it's a 녹화.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    // At 25 frames a second, 2.5 seconds is 62.5 frames, and a file holds whole frames. The length
    // can therefore be off by a part of one frame, 0.04 seconds, which the tolerance of 0.05 below
    // covers. The source has no sound, hence the check that has_audio is false.
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2.5", "-c:v", "libx264", "-pix_fmt", "yuv420p", file.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());

    EXPECT_NEAR(probe_duration(file), 2.5, 0.05);
    EXPECT_EQ(probe_video_size(file), (VideoSize { 320, 240 }));
    auto const facts = probe_media_facts(file);
    EXPECT_TRUE(facts.has_video);
    EXPECT_NEAR(facts.duration_seconds, 2.5, 0.05);
    auto const input = probe_input_facts(file);
    EXPECT_EQ(input.video_size, (VideoSize { 320, 240 }));
    EXPECT_NEAR(input.duration_seconds, 2.5, 0.05);
    EXPECT_FALSE(input.has_audio);
}

TEST(Probes, AFileCutShortOfItsIndexIsNotPlayable)
{
    test::TempDir folder;
    auto const whole = folder.path() / "whole.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", whole.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());
    auto const cut = folder.path() / "cut.mp4";
    auto const bytes = test::read_bytes(whole);
    // ffmpeg's mp4 writer puts the index after the media data unless told otherwise, so the first
    // half of the bytes has frames but no index to find them by.
    ASSERT_TRUE(platform::write_file(cut, std::string_view(bytes).substr(0, bytes.size() / 2)).is_ok());

    EXPECT_FALSE(probe_media_facts(cut).playable());
    EXPECT_FALSE(probe_media_facts(folder.path() / "absent.mp4").playable());
}

// The exit cuts the start's pass short: a probe it cuts knows nothing, and says so; the frame
// size, whose fallback would pass for a reading, is still read.
TEST(Probes, KnowNothingOnceTheirThreadsDeadlineHasPassed)
{
    test::TempDir folder;
    auto const file = folder.path() / "clip.mp4";
    auto command = ffmpeg_command();
    ASSERT_TRUE(command.is_ok());
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", file.string() });
    ASSERT_TRUE(run_ffmpeg(std::move(command.value())).is_ok());
    // Set after the clip is made, so that it covers just the probes below, and kept as a named
    // object because it holds until the end of its scope.
    ChildRunDeadline const passed(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));

    EXPECT_EQ(probe_container_duration(file), std::nullopt);
    EXPECT_FALSE(probe_media_facts(file).playable());
    EXPECT_EQ(probe_duration(file), 0);
    // 320x240 is not the 1920x1080 given for an unreadable file, so this shows a real reading
    // despite the deadline.
    EXPECT_EQ(probe_video_size(file), (VideoSize { 320, 240 }));
}

// The probes differ in how they report failure: a length of 0, a size of 1920x1080, default facts
// or nullopt. A caller of probe_video_size can't tell the fallback from a real file of that size,
// while InputFacts keeps the size empty until size_or_fallback is asked.
TEST(Probes, FallBackForAFileThatIsNotThere)
{
    test::TempDir folder;
    EXPECT_EQ(probe_duration(folder.path() / "absent.mp4"), 0);
    EXPECT_EQ(probe_video_size(folder.path() / "absent.mp4"), (VideoSize { 1920, 1080 }));
    EXPECT_EQ(probe_input_facts(folder.path() / "absent.mp4"), InputFacts {});
    EXPECT_EQ(probe_container_duration(folder.path() / "absent.mp4"), std::nullopt);
    EXPECT_EQ(InputFacts {}.size_or_fallback(), (VideoSize { 1920, 1080 }));
}

} // namespace
} // namespace vimlo
