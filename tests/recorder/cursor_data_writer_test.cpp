/*
 * Checks the JSON text of the cursor side file and when that file is written. Sample times are
 * tested alone through serialize_sample_time, then whole objects through cursor_data_text, and
 * last the file that write_cursor_data puts next to a recording. Exact strings are compared, so
 * spacing, key order and number format are all fixed here.
 */
#include "recorder/cursor_data_writer.h"

#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vimlo;

namespace {

struct TimeCase {
    double t;
    char const* text;
};

class SampleTime : public ::testing::TestWithParam<TimeCase> { };

TEST_P(SampleTime, IsTheShortestTextThatReadsBack)
{
    EXPECT_EQ(serialize_sample_time(GetParam().t), GetParam().text);
}

// Whole numbers keep their ".0" and exponents carry no plus sign. The sum 0.1 + 0.2 needs all 17
// digits, since 0.3 would read back as a different double. NaN and infinity have no JSON number,
// so they become null.
INSTANTIATE_TEST_SUITE_P(Cases, SampleTime,
    ::testing::Values(
        TimeCase { 0.0, "0.0" },
        TimeCase { 1.0, "1.0" },
        TimeCase { 0.02, "0.02" },
        TimeCase { 0.1 + 0.2, "0.30000000000000004" },
        TimeCase { 12.345678, "12.345678" },
        TimeCase { 1e21, "1e21" },
        TimeCase { 1.5e-7, "1.5e-7" },
        TimeCase { std::numeric_limits<double>::quiet_NaN(), "null" },
        TimeCase { std::numeric_limits<double>::infinity(), "null" }));

TEST(CursorDataWriter, IsOneCompactObjectWithKeysInByteOrder)
{
    EXPECT_EQ(cursor_data_text(1280, 720, true,
                  { { 0.0, 5, -3 }, { 0.02, 6, -3 } },
                  { { 0.02, 6, -3 } },
                  { { 1.5, "Ctrl+\"C\"" } }),
        R"json({"clicks":[{"t":0.02,"x":6,"y":-3}],"h":720,"keys":[{"label":"Ctrl+\"C\"","t":1.5}],)json"
        R"json("nocursor":true,"points":[{"t":0.0,"x":5,"y":-3},{"t":0.02,"x":6,"y":-3}],"w":1280})json");
}

TEST(CursorDataWriter, IsWrittenBesideTheRecordingOnlyWhenSomethingWasTaken)
{
    vimlo::test::TempDir folder;
    auto recording = folder.path() / "vimlo-1.mp4";
    // With no samples the call succeeds and leaves no file.
    EXPECT_TRUE(write_cursor_data(recording, 10, 10, false, {}, {}, {}).is_ok());
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "vimlo-1.mp4.cursor.json"));

    // One key press is enough for a file, and the empty lists are still written as [].
    ASSERT_TRUE(write_cursor_data(recording, 10, 20, false, {}, {}, { { 2.0, "F5" } }).is_ok());
    auto bytes = vimlo::test::file_bytes(folder.path() / "vimlo-1.mp4.cursor.json");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
        R"json({"clicks":[],"h":20,"keys":[{"label":"F5","t":2.0}],"nocursor":false,"points":[],"w":10})json");
}

}
