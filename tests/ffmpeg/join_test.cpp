/*
 * Covers joining segments with ffmpeg's concat list and remuxing a file so that its index comes
 * first. A join names its segments in a temporary list beside the output, runs ffmpeg on it and
 * removes the list, whether or not the join worked. Much of the effort goes into paths, since a
 * folder name can hold characters that the list format or ffmpeg's own path handling treats
 * specially. The failure tests use files that are large enough to look usable but hold no media.
 */
#include "ffmpeg/join.h"

#include "support/fake_program.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fmt/format.h>

#include <fstream>
#include <optional>
#include <string_view>

namespace vimlo {
namespace {

void write_bytes(std::filesystem::path const& path, std::size_t count)
{
    std::ofstream(path, std::ios::binary) << std::string(count, 'x');
}

// The limit is exclusive, so 1024 bytes fail and 1025 pass. A link is judged by the file it points
// to, and a folder or an absent path answers false without an error.
TEST(UsableOutput, NeedsMoreThan1024Bytes)
{
    test::TempDir folder;
    write_bytes(folder.path() / "small", 1024);
    write_bytes(folder.path() / "big", 1025);
    std::filesystem::create_directory(folder.path() / "folder");
    std::filesystem::create_symlink(folder.path() / "big", folder.path() / "link");
    EXPECT_FALSE(is_usable_output(folder.path() / "small"));
    EXPECT_TRUE(is_usable_output(folder.path() / "big"));
    EXPECT_TRUE(is_usable_output(folder.path() / "link"));
    EXPECT_FALSE(is_usable_output(folder.path() / "absent"));
    EXPECT_FALSE(is_usable_output(folder.path() / "folder"));
}

TEST(ConcatList, QuotesEachPathAndEscapesApostrophes)
{
    // Inside single quotes the list format takes a backslash, a space or Korean text literally, so
    // only the apostrophe needs work: it's becomes it'\''s.
    EXPECT_EQ(concat_list_text({ "/media/it's/seg-000.mp4", "/media/a b\\c/녹화 seg-001.mp4" }),
        "file '/media/it'\\''s/seg-000.mp4'\n"
        "file '/media/a b\\c/녹화 seg-001.mp4'\n");
}

class ConcatInFolder : public testing::TestWithParam<char const*> { };

TEST_P(ConcatInFolder, JoinsThreeSegments)
{
    test::TempDir root;
    auto const folder = root.path() / GetParam();
    std::filesystem::create_directory(folder);
    std::vector<std::filesystem::path> segments;
    for (int i = 0; i < 3; ++i) {
        segments.push_back(folder / fmt::format("seg-00{}.mp4", i));
        test::make_video(segments.back(), 1);
    }
    auto const output = folder / "joined.mp4";
    ASSERT_TRUE(concat_segments(segments, output).is_ok());
    // The list is named after the output, with .concat.txt in place of .mp4.
    EXPECT_FALSE(std::filesystem::exists(folder / "joined.concat.txt"));
    auto const probe = test::probe_media(output);
    EXPECT_EQ(test::codecs_of(probe, "video"), std::vector<std::string> { "h264" });
    EXPECT_NEAR(test::duration_of(probe), 3.0, 0.15);
}

// Each name holds something with a meaning elsewhere: quotes and line breaks in the list format, %
// in file name patterns, ? and # in URLs, a colon after a protocol. Such characters are not
// allowed in test names, so the cases are numbered instead.
INSTANTIATE_TEST_SUITE_P(AwkwardNames, ConcatInFolder,
    testing::Values("it's a 녹화 \\ folder", "not utf-8 \xff name", "'quoted' \"twice\"", "a line\nbreak",
        "100% %d done", "why? #1", "proto:col"),
    [](auto const& info) { return "folder" + std::to_string(info.index); });

// The longest name a work folder's file can have: the system's limit less the folder's own
// bytes, with the longest file name a session writes beside its segments.
TEST(ConcatSegments, JoinsInAFolderWhosePathIsNearTheLengthLimit)
{
    test::TempDir root;
    constexpr std::size_t path_limit = 4095;
    auto folder = root.path();
    // 201 is one more folder of 200 characters and its separator. The loop stops once another such
    // folder would no longer fit below the limit together with the 19 bytes of the longest file
    // name.
    while (folder.native().size() + 201 + std::string_view("/system.aligned.wav").size() < path_limit)
        folder /= std::string(200, 'd');
    // Fills the rest exactly. From a path of 3900 bytes, 4095 - 3900 - 1 - 19 leaves 175
    // characters, which makes the folder 4076 bytes long and the longest file path 4095. The part
    // never exceeds 200, well within the usual 255 bytes for one name.
    folder /= std::string(path_limit - folder.native().size() - 1 - std::string_view("/system.aligned.wav").size(), 'e');
    std::filesystem::create_directories(folder);
    std::vector<std::filesystem::path> segments { folder / "seg-000.mp4", folder / "seg-001.mp4" };
    for (auto const& segment : segments)
        test::make_video(segment, 1);

    ASSERT_TRUE(concat_segments(segments, folder / "joined.mp4").is_ok());
    EXPECT_NEAR(test::duration_of(test::probe_media(folder / "joined.mp4")), 2.0, 0.15);
}

struct ListCase {
    char const* what;
    std::vector<std::filesystem::path> segments;
    std::filesystem::path list;
    // No value means that the segments cannot be named in this list at all, so there is nothing to
    // write.
    std::optional<std::vector<std::filesystem::path>> names;
};

// Named by what it shows, in the test list too.
void PrintTo(ListCase const& value, std::ostream* out)
{
    *out << value.what;
}

class ConcatNames : public testing::TestWithParam<ListCase> { };

TEST_P(ConcatNames, AreRelativeToTheListWhereFfmpegReadsThemSo)
{
    EXPECT_EQ(concat_list_names(GetParam().segments, GetParam().list), GetParam().names);
}

// A relative name keeps a line break in the parent folders out of the list. ffmpeg resolves such
// names against the list's own path, though, and a ? or # there reads as part of a URL, so the
// full path is used instead. With both a line break and a # neither form works, and no names are
// given.
INSTANTIATE_TEST_SUITE_P(Lists, ConcatNames,
    testing::Values(
        ListCase { "beside_the_list", { "/v/a\nb/.w/seg-000.mp4", "/v/a\nb/.w/seg-001.mp4" }, "/v/a\nb/.w/joined.concat.txt",
            std::vector<std::filesystem::path> { "./seg-000.mp4", "./seg-001.mp4" } },
        ListCase { "below_the_list", { "/v/out\n/.w/cam-000.mp4" }, "/v/out\n/vimlo-1.mp4.webcam.concat.txt",
            std::vector<std::filesystem::path> { "./.w/cam-000.mp4" } },
        ListCase { "in_another_folder", { "/v/a/.w/cam-000.mp4" }, "/v/b/vimlo-1.mp4.webcam.concat.txt",
            std::vector<std::filesystem::path> { "./../a/.w/cam-000.mp4" } },
        ListCase { "a_list_path_that_reads_as_a_url", { "/v/why?/.w/seg-000.mp4" }, "/v/why?/.w/joined.concat.txt",
            std::vector<std::filesystem::path> { "/v/why?/.w/seg-000.mp4" } },
        ListCase { "no_way_to_name_it", { "/v/a\nb#/.w/seg-000.mp4" }, "/v/a\nb#/.w/joined.concat.txt", std::nullopt }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(ConcatSegments, AFailedJoinSaysSoAndRemovesItsList)
{
    test::TempDir folder;
    // Both inputs exceed 1024 bytes, so the failure comes from ffmpeg reading them and not from
    // their size.
    write_bytes(folder.path() / "a.mp4", 4000);
    write_bytes(folder.path() / "b.mp4", 4000);
    auto result = concat_segments({ folder.path() / "a.mp4", folder.path() / "b.mp4" }, folder.path() / "joined.mp4");
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "세그먼트 합치기에 실패했습니다.");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "joined.concat.txt"));
}

TEST(ConcatSegments, AListThatCannotBeWrittenIsAnIoError)
{
    test::TempDir folder;
    // The list belongs beside the output, in a folder that does not exist, so writing it fails
    // first. The error kind tells this apart from a join that ffmpeg refused.
    auto result = concat_segments({ "a.mp4", "b.mp4" }, folder.path() / "absent folder" / "joined.mp4");
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().kind(), AppError::Kind::Io);
}

TEST(FaststartRemux, PutsTheIndexBeforeTheMediaData)
{
    test::TempDir folder;
    test::make_video(folder.path() / "in.mp4", 1);
    // The generated file must start with its index at the end; otherwise the check after the remux
    // would pass even if the remux had moved nothing.
    ASSERT_FALSE(test::index_before_media_data(folder.path() / "in.mp4"));
    ASSERT_TRUE(faststart_remux(folder.path() / "in.mp4", folder.path() / "out put.mp4").is_ok());
    EXPECT_TRUE(test::index_before_media_data(folder.path() / "out put.mp4"));
}

TEST(FaststartRemux, AFailedRemuxLeavesNoOutput)
{
    test::TempDir folder;
    write_bytes(folder.path() / "in.mp4", 4000);
    auto result = faststart_remux(folder.path() / "in.mp4", folder.path() / "out.mp4");
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "faststart remux failed");
    // A broken output must not stay behind where it could be taken for a finished file, and the
    // input has to survive for another attempt.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.mp4"));
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "in.mp4"));
}

} // namespace
} // namespace vimlo
