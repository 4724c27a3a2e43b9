// What ffmpeg finds in the files a take leaves: only a reading that went through, or ffmpeg's
// own word that a file holds no media, says a file is empty.

#include "ffmpeg/media_content.h"

#include "ffmpeg/quiet_run.h"
#include "recorder/wav_header.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <ostream>
#include <string>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// A screen segment as the capture writes it (fragmented, its index at the start).
void make_fragmented_video(fs::path const& path, double seconds)
{
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i",
                  "testsrc=s=320x240:r=30:d=" + std::to_string(seconds), "-c:v", "libx264", "-bf", "0", "-f", "mp4",
                  "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000", path.string() }),
        0);
}

void cut_to(fs::path const& path, std::uintmax_t bytes)
{
    fs::resize_file(path, bytes);
}

// A segment of six seconds whose first 4 KiB are zeroed: damaged, not empty.
void make_damaged_segment(fs::path const& path)
{
    make_fragmented_video(path, 6);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file << std::string(4096, '\0');
}

// An MP4 of half a second of sound and no picture.
void make_sound_only_mp4(fs::path const& path)
{
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=0.5", "-c:a", "aac",
                  path.string() }),
        0);
}

// A text playlist of more than a segment's header naming a real segment beside it, which ffmpeg
// reads as a playlist when it guesses the format.
void make_playlist_of_a_segment(fs::path const& path)
{
    make_fragmented_video(path.parent_path() / "elsewhere.mp4", 1);
    std::ofstream(path) << "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nelsewhere.mp4\n#EXT-X-ENDLIST\n" << std::string(1024, '#') << "\n";
}

// ffmpeg's line of a file without video, on a line of its own in a folder's name.
std::string const no_video_line = "\nStream map '0:v:0' matches no streams.\n";

// A folder's name that holds every control byte, which ffmpeg writes as '?' or keeps, then
// that line.
std::string every_control_byte_then_no_video_line()
{
    std::string name;
    for (char byte = 0x01; byte < 0x20; ++byte)
        name += byte;
    return name + '\x7f' + no_video_line;
}

struct FileCase {
    char const* what;
    std::string name;
    std::function<void(fs::path const&)> make;
    StreamKind kind;
    std::optional<bool> holds; // none: ffmpeg cannot tell
};

// Named by what it shows, in the test list too.
void PrintTo(FileCase const& value, std::ostream* out)
{
    *out << value.what;
}

class MediaContent : public testing::TestWithParam<FileCase> { };

TEST_P(MediaContent, IsWhatFfmpegReadsOutOfTheFile)
{
    test::TempDir folder;
    auto const file = folder.path() / GetParam().name;
    fs::create_directories(file.parent_path());
    GetParam().make(file);

    auto const found = ffmpeg_finds_content(file, GetParam().kind);

    if (!GetParam().holds) {
        EXPECT_TRUE(found.is_error()) << "said " << found.value();
        return;
    }
    ASSERT_TRUE(found.is_ok()) << found.error().text();
    EXPECT_EQ(found.value(), *GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(Files, MediaContent,
    testing::Values(FileCase { "a_segment", "seg-000.mp4", [](auto const& f) { make_fragmented_video(f, 1); }, StreamKind::Video, true },
        FileCase { "a_segment_cut_in_its_second_fragment", "seg-000.mp4",
            [](auto const& f) {
                make_fragmented_video(f, 2);
                cut_to(f, fs::file_size(f) - 2000);
            },
            StreamKind::Video, true },
        FileCase { "a_segment_cut_after_its_header", "seg-000.mp4",
            [](auto const& f) {
                make_fragmented_video(f, 1);
                cut_to(f, 800);
            },
            StreamKind::Video, false },
        FileCase { "a_segment_cut_inside_its_header", "seg-000.mp4",
            [](auto const& f) {
                make_fragmented_video(f, 1);
                cut_to(f, 100);
            },
            StreamKind::Video, false },
        FileCase { "an_empty_file", "seg-000.mp4", [](auto const& f) { std::ofstream { f }; }, StreamKind::Video, false },
        FileCase { "bytes_of_no_format_within_a_header", "seg-000.mp4", [](auto const& f) { std::ofstream(f) << std::string(1024, 'x'); },
            StreamKind::Video, false },
        // ffmpeg cannot read a file that is larger than a header; damaged is not empty.
        FileCase { "bytes_of_no_format_beyond_a_header", "seg-000.mp4",
            [](auto const& f) { std::ofstream(f) << std::string(1025, 'x'); }, StreamKind::Video, std::nullopt },
        FileCase { "a_segment_whose_first_4_kib_are_zeroed", "seg-000.mp4", make_damaged_segment, StreamKind::Video, std::nullopt },
        FileCase { "a_sound_header_cut_short", "system.wav",
            [](auto const& f) {
                test::make_wav(f, 0.5);
                cut_to(f, 20);
            },
            StreamKind::Audio, false },
        FileCase { "sound", "system.wav", [](auto const& f) { test::make_wav(f, 0.5); }, StreamKind::Audio, true },
        FileCase { "a_sound_file_without_samples", "system.wav",
            [](auto const& f) {
                test::make_wav(f, 0.5);
                cut_to(f, wav_header_size);
            },
            StreamKind::Audio, false },
        // A segment is read as MP4 alone: one that holds sound only has no video, and a sound file
        // of another format under a segment's name is one ffmpeg cannot read as a segment.
        FileCase { "sound_asked_for_video", "seg-000.mp4", make_sound_only_mp4, StreamKind::Video, false },
        FileCase { "a_wav_file_asked_for_video", "seg-000.mp4",
            [](auto const& f) {
                test::make_wav(f.parent_path() / "system.wav", 0.5);
                fs::rename(f.parent_path() / "system.wav", f);
            },
            StreamKind::Video, std::nullopt },
        FileCase { "a_segment_asked_for_sound", "system.wav", [](auto const& f) { make_fragmented_video(f, 1); }, StreamKind::Audio,
            std::nullopt },
        // A playlist that names a segment elsewhere is not read as one.
        FileCase { "a_playlist_of_a_segment", "seg-000.mp4", make_playlist_of_a_segment, StreamKind::Video, std::nullopt },
        // ffmpeg repeats the path in its reason, which the folder's name is not.
        FileCase { "bytes_of_no_format_in_a_folder_named_like_no_stream", "Stream map '0:v:0' matches no streams./seg-000.mp4",
            [](auto const& f) { std::ofstream(f) << std::string(1025, 'x'); }, StreamKind::Video, std::nullopt },
        FileCase { "bytes_of_no_format_in_a_folder_named_across_lines", "x\nStream map '0:v:0' matches no streams.\n/seg-000.mp4",
            [](auto const& f) { std::ofstream(f) << std::string(1025, 'x'); }, StreamKind::Video, std::nullopt },
        // ffmpeg writes the control byte as '?' where it repeats the path.
        FileCase { "a_damaged_segment_in_a_folder_named_across_lines_with_a_control_byte", "x\x01" + no_video_line + "/seg-000.mp4",
            make_damaged_segment, StreamKind::Video, std::nullopt },
        FileCase { "a_segment_cut_after_its_header_in_a_folder_named_across_lines_with_a_control_byte",
            "x\x01" + no_video_line + "/seg-000.mp4",
            [](auto const& f) {
                make_fragmented_video(f, 1);
                cut_to(f, 800);
            },
            StreamKind::Video, false },
        FileCase { "a_damaged_segment_in_a_folder_named_with_every_control_byte", every_control_byte_then_no_video_line() + "/seg-000.mp4",
            make_damaged_segment, StreamKind::Video, std::nullopt }),
    [](auto const& info) { return std::string(info.param.what); });

// The exit cuts the start's pass short: a reading it ends, or one asked for after it, has shown
// nothing of the file.
TEST(MediaContentAtTheExit, IsNotShownByAReadingTheDeadlineCut)
{
    test::TempDir folder;
    auto const file = folder.path() / "seg-000.mp4";
    make_fragmented_video(file, 1);
    ChildRunDeadline const passed(std::chrono::steady_clock::now() - std::chrono::milliseconds(1));

    auto const found = ffmpeg_finds_content(file, StreamKind::Video);

    ASSERT_TRUE(found.is_error()) << "said " << found.value();
    EXPECT_EQ(found.error(), deadline_passed_error());
}

struct ReadingCase {
    char const* what;
    platform::ExitStatus status;
    char const* progress;
    char const* diagnostics;
    StreamKind kind;
    std::optional<bool> verdict;
    std::uint64_t file_bytes = 200000;
    char const* input = "x.mp4";
};

// Named by what it shows, in the test list too.
void PrintTo(ReadingCase const& value, std::ostream* out)
{
    *out << value.what;
}

class ContentVerdict : public testing::TestWithParam<ReadingCase> { };

// A broken ffmpeg (missing libraries, killed, a stand-in that exits at once) tells nothing.
TEST_P(ContentVerdict, ComesOnlyFromAReadingThatSaysSomething)
{
    auto const& reading = GetParam();
    EXPECT_EQ(content_verdict(reading.status, reading.progress, reading.diagnostics, reading.input, reading.kind, reading.file_bytes),
        reading.verdict);
}

INSTANTIATE_TEST_SUITE_P(Readings, ContentVerdict,
    testing::Values(
        ReadingCase { "frames_read", { 0, false }, "frame=12\nprogress=continue\nframe=60\nprogress=end\n", "", StreamKind::Video, true },
        ReadingCase { "no_frame_read_through", { 0, false }, "frame=0\nprogress=end\n", "", StreamKind::Video, false },
        ReadingCase { "frames_before_a_failure", { 1, false }, "frame=30\nprogress=continue\n", "Error while decoding",
            StreamKind::Video, true },
        ReadingCase { "sound_read", { 0, false }, "frame=0\nout_time_us=1000000\nprogress=end\n", "", StreamKind::Audio, true },
        ReadingCase { "no_sound_read", { 0, false }, "frame=0\nout_time_us=N/A\nprogress=end\n", "", StreamKind::Audio, false },
        ReadingCase { "unreadable_and_no_larger_than_a_header", { 1, false }, "", "x.mp4: Invalid data found when processing input\n",
            StreamKind::Video, false, 1024 },
        ReadingCase { "unreadable_and_larger_than_a_header", { 1, false }, "", "x.mp4: Invalid data found when processing input\n",
            StreamKind::Video, std::nullopt, 1025 },
        ReadingCase { "an_unreadable_sound_file_past_its_header", { 1, false }, "", "x.wav: Invalid data found when processing input\n",
            StreamKind::Audio, std::nullopt, 45 },
        ReadingCase { "no_stream_of_that_kind", { 1, false }, "", "Stream map '0:v:0' matches no streams.\n",
            StreamKind::Video, false },
        ReadingCase { "no_stream_in_the_words_of_a_path", { 1, false }, "",
            "/v/Stream map '0:v:0' matches no streams./seg-000.mp4: Invalid data found when processing input\n", StreamKind::Video,
            std::nullopt, 200000, "/v/Stream map '0:v:0' matches no streams./seg-000.mp4" },
        ReadingCase { "no_stream_in_the_lines_of_a_path", { 1, false }, "",
            "/v\nStream map '0:v:0' matches no streams.\n/seg-000.mp4: Permission denied\n", StreamKind::Video, std::nullopt, 200000,
            "/v\nStream map '0:v:0' matches no streams.\n/seg-000.mp4" },
        ReadingCase { "no_stream_in_the_lines_of_a_path_with_a_control_byte", { 1, false }, "",
            "/v?\nStream map '0:v:0' matches no streams.\n/seg-000.mp4: Invalid data found when processing input\n", StreamKind::Video,
            std::nullopt, 200000, "/v\x01\nStream map '0:v:0' matches no streams.\n/seg-000.mp4" },
        ReadingCase { "exits_127_at_once", { 127, false }, "", "", StreamKind::Video, std::nullopt },
        ReadingCase { "a_failure_of_its_own", { 1, false }, "", "Cannot allocate memory\n", StreamKind::Video, std::nullopt },
        ReadingCase { "killed", { 137, true }, "frame=0\n", "", StreamKind::Video, std::nullopt },
        ReadingCase { "ends_well_without_reading_through", { 0, false }, "", "", StreamKind::Video, std::nullopt }),
    [](auto const& info) { return std::string(info.param.what); });

} // namespace
} // namespace vimlo
