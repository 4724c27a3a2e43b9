// How far a recording's cursor side file is read: never past a bound, which a long recording
// lifts so that the track of a take of any length is read whole, while a file of anyone's
// beside a short recording is read no further than the common bound.

#include "library/library_commands.h"
#include "support/invoke_session.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <string>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct BoundCase {
    char const* what;
    std::optional<double> seconds;
    std::uint64_t bound;
};

void PrintTo(BoundCase const& value, std::ostream* out)
{
    *out << value.what;
}

class SideFileBound : public testing::TestWithParam<BoundCase> { };

TEST_P(SideFileBound, GrowsWithEachHourBegunPastTheCommonBound)
{
    EXPECT_EQ(cursor_side_file_bound(GetParam().seconds), GetParam().bound);
}

constexpr std::uint64_t mib = 1024 * 1024;

INSTANTIATE_TEST_SUITE_P(Lengths, SideFileBound,
    testing::Values(BoundCase { "unknown", std::nullopt, 64 * mib }, BoundCase { "nothing", 0.0, 64 * mib },
        BoundCase { "not_a_number", std::numeric_limits<double>::quiet_NaN(), 64 * mib },
        BoundCase { "endless", std::numeric_limits<double>::infinity(), 64 * mib },
        BoundCase { "negative", -5.0, 64 * mib }, BoundCase { "a_minute", 60.0, 64 * mib },
        BoundCase { "four_hours", 4 * 3600.0, 64 * mib }, BoundCase { "just_past_four_hours", 4 * 3600.0 + 1, 80 * mib },
        BoundCase { "twenty_hours", 20 * 3600.0, 320 * mib }),
    [](auto const& info) { return std::string(info.param.what); });

// A side file of 70 MiB, as the track of a take of some twelve hours is: its one point, then
// white space, which JSON allows and which parses at once.
void write_long_side_file(fs::path const& path)
{
    std::ofstream file(path, std::ios::binary);
    file << R"({"w":16,"h":16,"nocursor":true,"points":[[1.5,3,4]],"clicks":[],"keys":[])";
    std::string const blanks(1 << 20, ' ');
    for (int i = 0; i < 70; ++i)
        file << blanks;
    file << "}";
}

// A recording of that many seconds at one tiny frame a minute, quick to make however long.
void make_long_recording(fs::path const& path, int seconds)
{
    auto const command = "ffmpeg -v error -y -f lavfi -i color=c=blue:s=16x16:r=1/60 -t " + std::to_string(seconds)
        + " -c:v libx264 -pix_fmt yuv420p '" + path.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

struct RecordingCase {
    char const* what;
    int seconds;
    bool read;
};

void PrintTo(RecordingCase const& value, std::ostream* out)
{
    *out << value.what;
}

class LongSideFile : public testing::TestWithParam<RecordingCase> { };

// Through the real back end: the editor's cursor_data of a long side file answers the track
// beside a recording long enough to have made it, and null beside a short one.
TEST_P(LongSideFile, IsReadBesideARecordingLongEnoughToHaveMadeIt)
{
    test::TempDir home;
    auto const output = home.path() / "Videos/Vimlo";
    fs::create_directories(output);
    auto const recording = output / "vimlo-20250101-120000.mp4";
    make_long_recording(recording, GetParam().seconds);
    write_long_side_file(recording.string() + ".cursor.json");

    test::InvokeSession session(home.path());
    auto const answer = session.call("cursor_data", { { "path", recording.string() } });
    (void)session.finish();

    if (GetParam().read)
        EXPECT_EQ(answer["ok"]["points"], json::parse("[[1.5,3,4]]")) << answer.dump().substr(0, 200);
    else
        EXPECT_EQ(answer, (json { { "ok", nullptr } }));
}

INSTANTIATE_TEST_SUITE_P(Recordings, LongSideFile,
    testing::Values(RecordingCase { "twelve_hours", 12 * 3600, true }, RecordingCase { "a_minute", 60, false }),
    [](auto const& info) { return std::string(info.param.what); });

} // namespace
} // namespace vimlo
