/*
 * Checks which file names count as recordings and what a listing of a folder answers. The name
 * rules are tried on bare strings, without touching the disk. The listing tests build a real
 * temporary folder, write files into it, stamp their modification times and then compare the
 * answer, because order, size and time all come from the file system.
 */
#include "library/recordings_list.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace vimlo {
namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends. A caller
// can therefore stamp the time right afterwards without a late write moving it again.
void write_file(std::filesystem::path const& path, std::size_t size = 4)
{
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

// Sets the file's modification time to `seconds` after the epoch, plus `milliseconds`.
void set_modified(std::filesystem::path const& path, time_t seconds, long milliseconds = 0)
{
    // The first entry is the access time, the second the modification time. The nanosecond part
    // must stay below one second, so milliseconds has to be 0 to 999: 789 becomes 789'000'000.
    struct timespec const times[2] = { { seconds, 0 }, { seconds, milliseconds * 1'000'000 } };
    // A failed ASSERT leaves only this helper. The calling test is marked as failed but runs on.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> names_of(std::vector<RecordingFile> const& files)
{
    std::vector<std::string> names;
    for (auto const& file : files)
        names.push_back(file.name);
    return names;
}

struct NameCase {
    char const* what;
    std::string name;
    bool listed;
};

class RecordingName : public testing::TestWithParam<NameCase> { };

TEST_P(RecordingName, IsListedOnlyWhenEveryRuleHolds)
{
    EXPECT_EQ(is_recording_name(GetParam().name), GetParam().listed);
}

// The byte 0xFF never occurs in UTF-8, which makes that name invalid. The escape ends at the dot
// because a dot is no hex digit.
INSTANTIATE_TEST_SUITE_P(Names, RecordingName,
    testing::Values(
        NameCase { "recording", "vimlo-20250101-120000.mp4", true },
        NameCase { "upper case extension", "vimlo-y.MP4", true },
        NameCase { "webcam side file", "vimlo-20250101-120000.mp4.webcam.mp4", false },
        NameCase { "exported copy", "vimlo-20250101-120000-export.mp4", false },
        NameCase { "foreign file", "clip.mp4", false },
        NameCase { "prefix in capitals", "VIMLO-x.mp4", false },
        NameCase { "render intermediate", "vimlo-z.processed.mp4", false },
        NameCase { "other extension", "vimlo-a.mkv", false },
        NameCase { "extension longer", "vimlo-a.mp44", false },
        NameCase { "thumbnail", "vimlo-a.mp4.thumb.jpg", false },
        NameCase { "name not UTF-8", "vimlo-\xff.mp4", false },
        NameCase { "prefix alone", "vimlo-", false }),
    [](auto const& info) {
        std::string name = info.param.what;
        // GoogleTest accepts only letters, digits and underscores here, so "name not UTF-8"
        // becomes "name_not_UTF_8". Two descriptions that differ only in punctuation would
        // collide.
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(ListRecordings, KeepsOnlyRecordingsOfTheFolder)
{
    test::TempDir folder;
    for (auto const* name : { "vimlo-20250101-120000.mp4", "vimlo-20250101-120000.mp4.webcam.mp4",
             "vimlo-20250101-120000-export.mp4", "clip.mp4", "VIMLO-x.mp4", "vimlo-y.MP4", "vimlo-z.processed.mp4" })
        write_file(folder.path() / name);
    // The two names that pass get times far apart, so their expected order does not depend on how
    // fast the files were written.
    set_modified(folder.path() / "vimlo-20250101-120000.mp4", 1'700'000'000);
    set_modified(folder.path() / "vimlo-y.MP4", 1'600'000'000);

    auto const files = list_recordings_in(folder.path());

    EXPECT_EQ(names_of(files), (std::vector<std::string> { "vimlo-20250101-120000.mp4", "vimlo-y.MP4" }));
}

TEST(ListRecordings, AnswersTheFiftyNewestNewestFirst)
{
    test::TempDir folder;
    for (int index = 0; index < 60; ++index) {
        auto const path = folder.path() / ("vimlo-" + std::to_string(index) + ".mp4");
        write_file(path);
        // One minute lies between neighbours, so file 59 is the newest. The fifty newest are 59
        // down to 10, and 0 to 9 drop out.
        set_modified(path, 1'700'000'000 + index * 60);
    }

    auto const files = list_recordings_in(folder.path());

    ASSERT_EQ(files.size(), 50u);
    EXPECT_EQ(files.front().name, "vimlo-59.mp4");
    EXPECT_EQ(files.back().name, "vimlo-10.mp4");
    EXPECT_TRUE(std::ranges::is_sorted(files, std::greater {}, &RecordingFile::modified_ms));
}

TEST(ListRecordings, ReportsSizeAndModificationTimeInMilliseconds)
{
    test::TempDir folder;
    auto const path = folder.path() / "vimlo-a.mp4";
    write_file(path, 1234);
    set_modified(path, 1'700'000'000, 789);

    auto const files = list_recordings_in(folder.path());

    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].path, path.string());
    EXPECT_EQ(files[0].size_bytes, 1234u);
    EXPECT_EQ(files[0].modified_ms, 1'700'000'000'789u);
    // The whole text is compared, so key order and the lack of spaces count too. The path goes in
    // unescaped, which holds as long as it has no character that JSON escapes.
    EXPECT_EQ(to_json(files[0]).dump(),
        R"({"path":")" + path.string() + R"(","name":"vimlo-a.mp4","sizeBytes":1234,"modifiedMs":1700000000789})");
}

TEST(ListRecordings, KeepsTheListingOrderForEqualTimes)
{
    test::TempDir folder;
    for (auto const* name : { "vimlo-a.mp4", "vimlo-b.mp4", "vimlo-c.mp4", "vimlo-d.mp4" }) {
        write_file(folder.path() / name);
        set_modified(folder.path() / name, 1'700'000'000);
    }
    // The order of a directory iterator is unspecified, so the expectation is read from the same
    // unchanged folder instead of being written as a to d. A sort that is not stable could break
    // this.
    std::vector<std::string> listing_order;
    for (auto const& entry : std::filesystem::directory_iterator(folder.path()))
        listing_order.push_back(entry.path().filename());

    EXPECT_EQ(names_of(list_recordings_in(folder.path())), listing_order);
}

TEST(ListRecordings, GivesZeroForTimesBefore1970)
{
    test::TempDir folder;
    write_file(folder.path() / "vimlo-old.mp4");
    // One day before the epoch. The answer is held at 0 instead of turning negative or wrapping to
    // a huge number.
    set_modified(folder.path() / "vimlo-old.mp4", -86400);

    auto const files = list_recordings_in(folder.path());

    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].modified_ms, 0u);
}

TEST(ListRecordings, IsEmptyForAMissingFolder)
{
    test::TempDir folder;
    EXPECT_TRUE(list_recordings_in(folder.path() / "missing").empty());
}

} // namespace
} // namespace vimlo
