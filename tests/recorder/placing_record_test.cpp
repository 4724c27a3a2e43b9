#include "recorder/placing_record.h"

#include "support/fake_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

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
    ASSERT_TRUE(write_placing_record(folder.path(), record).on_disk.is_ok());
    auto const read = read_placing_record(folder.path());
    ASSERT_TRUE(read.is_ok());
    ASSERT_TRUE(read.value());
    EXPECT_EQ(*read.value(), record);
    EXPECT_EQ(parse_placing_record(placing_record_text(record)), record);
}

INSTANTIATE_TEST_SUITE_P(Records, PlacingRecordText,
    testing::Values(RecordCase { "chosen, nothing made beside", { PlacingStep::Chosen, "/v/vimlo-1.mp4", { { "", { 2049, 17, 123456 } } }, {} } },
        RecordCase { "named with side files left",
            { PlacingStep::Named, "/v/Videos/Vimlo/vimlo-20260101-120000-2.mp4",
                { { ".webcam.mp4", { 1, 2, 3 } }, { "", { 18446744073709551615ull, 4, 5 } } }, { ".cursor.json", ".webcam.mp4" } } },
        RecordCase { "a folder with a line break and a backslash",
            { PlacingStep::Chosen, "/v/two\nlines\\and \\n not one/vimlo-1.mp4", { { "", { 1, 2, 3 } } }, {} } },
        RecordCase { "bytes that are not UTF-8", { PlacingStep::Named, "/v/\xff\xfe/vimlo-1.mp4", {}, {} } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// A text that is not a whole record is never read as one: the folder is then kept as it is.
TEST(PlacingRecordParse, RefusesWhatIsNotAWholeRecord)
{
    auto const whole = placing_record_text({ PlacingStep::Named, "/v/vimlo-1.mp4", { { "", { 1, 2, 3 } } }, { ".cursor.json" } });
    for (auto const& text : {
             std::string(),
             whole.substr(0, whole.size() - 1),           // cut before its last line feed
             whole.substr(0, whole.rfind("end")),          // cut before its last line
             "vimlo take placing 2" + whole.substr(whole.find('\n')), // a later format
             std::string(whole).replace(whole.find("named"), 5, "gone"),
             std::string(whole).replace(whole.find("/v/"), 3, "v/"), // a name that is not absolute
             std::string(whole).replace(whole.find(" 1 2 3"), 6, " 1 2 x"),
             std::string(whole).replace(whole.find("left .cursor.json"), 17, "left cursor.json"),
             std::string(whole).replace(whole.find("end"), 3, "what\nend"),
         }) {
        EXPECT_EQ(parse_placing_record(text), std::nullopt) << text;
    }
}

TEST(PlacingRecordFile, NoneIsNoneAndOneThatDoesNotReadIsAnError)
{
    test::TempDir folder;
    auto const none = read_placing_record(folder.path());
    ASSERT_TRUE(none.is_ok());
    EXPECT_EQ(none.value(), std::nullopt);
    std::ofstream(folder.path() / placing_record_name) << "torn";
    EXPECT_TRUE(read_placing_record(folder.path()).is_error());
}

} // namespace
} // namespace vimlo
