// The journal of where each stretch of a take's sound begins, as a recovery reads it back.

#include "recorder/sound_journal.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using WallClock = std::chrono::system_clock;

WallClock::time_point at_us(std::int64_t us)
{
    return WallClock::time_point(std::chrono::duration_cast<WallClock::duration>(std::chrono::microseconds(us)));
}

// As the capture writes it: each stretch when it begins (dated by that moment) and again once
// its packets have dated it.
TEST(SoundJournal, GivesEachStretchAsItsLastLineLeftIt)
{
    test::TempDir folder;
    auto const wav = folder.path() / "system.wav";
    auto writer = SoundJournalWriter::start(wav);
    ASSERT_TRUE(writer);
    writer->record(0, { 0, at_us(1'000'000) });
    writer->record(0, { 0, at_us(970'000) });
    writer->record(1, { 96000, at_us(5'000'000) });
    writer->record(2, { 144000, std::nullopt });

    EXPECT_EQ(sound_journal_path(wav), folder.path() / "system.stretches.jsonl");
    EXPECT_EQ(read_sound_journal(wav),
        (SoundStretches { { 0, { 0, at_us(970'000) } }, { 1, { 96000, at_us(5'000'000) } }, { 2, { 144000, std::nullopt } } }));
}

struct TornCase {
    char const* what;
    char const* text;
    SoundStretches stretches;
};

// Named by what it shows, in the test list too.
void PrintTo(TornCase const& value, std::ostream* out)
{
    *out << value.what;
}

class TornSoundJournal : public testing::TestWithParam<TornCase> { };

// A program killed while it wrote leaves the last line cut; what was written whole still holds.
TEST_P(TornSoundJournal, KeepsWhatWasWrittenWhole)
{
    test::TempDir folder;
    auto const wav = folder.path() / "mic.wav";
    std::ofstream(sound_journal_path(wav)) << GetParam().text;

    EXPECT_EQ(read_sound_journal(wav), GetParam().stretches);
}

INSTANTIATE_TEST_SUITE_P(Journals, TornSoundJournal,
    testing::Values(
        TornCase { "the_date_of_the_last_stretch_cut",
            "{\"f\":0,\"s\":0,\"us\":1000000}\n{\"f\":4800,\"s\":1,\"us\":3000000}\n{\"f\":4800,\"s\":1,\"us\":29",
            { { 0, { 0, at_us(1'000'000) } }, { 1, { 4800, at_us(3'000'000) } } } },
        TornCase { "a_line_cut_before_the_next_began", "{\"f\":0,\"s\":0,\"us\":10}\n{\"f\":48\n{\"f\":4800,\"s\":1,\"us\":20}\n",
            { { 0, { 0, at_us(10) } }, { 1, { 4800, at_us(20) } } } },
        TornCase { "a_stretch_out_of_order", "{\"f\":0,\"s\":0,\"us\":10}\n{\"f\":4800,\"s\":1,\"us\":20}\n{\"f\":9600,\"s\":0,\"us\":30}\n",
            { { 0, { 0, at_us(10) } }, { 1, { 4800, at_us(20) } } } },
        TornCase { "lines_of_no_stretch", "[]\n{\"f\":-1,\"s\":0}\n{\"f\":0,\"s\":0,\"us\":\"x\"}\n{\"f\":0,\"s\":0}\n",
            { { 0, { 0, std::nullopt } } } },
        TornCase { "nothing_written_whole", "{\"f\":0,", {} }),
    [](auto const& info) { return std::string(info.param.what); });

// A write lost on a full disk takes a stretch's lines away: the stretches after it keep theirs,
// and its place stays empty.
INSTANTIATE_TEST_SUITE_P(LostLines, TornSoundJournal,
    testing::Values(
        TornCase { "the_middle_stretch_lost",
            "{\"f\":0,\"s\":0,\"us\":10}\n{\"f\":0,\"s\":0,\"us\":9}\n{\"f\":9600,\"s\":2,\"us\":50}\n{\"f\":9600,\"s\":2,\"us\":49}\n",
            { { 0, { 0, at_us(9) } }, { 2, { 9600, at_us(49) } } } },
        TornCase { "the_first_stretch_lost", "{\"f\":4800,\"s\":1,\"us\":20}\n", { { 1, { 4800, at_us(20) } } } },
        TornCase { "a_stretch_far_on", "{\"f\":0,\"s\":0}\n{\"f\":10,\"s\":18446744073709551615}\n",
            { { 0, { 0, std::nullopt } }, { std::size_t(-1), { 10, std::nullopt } } } }),
    [](auto const& info) { return std::string(info.param.what); });

// Values that no capture writes are refused as a torn line is, and nothing is reckoned with
// them: a moment before 1970 or past what the clock holds, a frame past 2^63 - 1.
INSTANTIATE_TEST_SUITE_P(OutOfRange, TornSoundJournal,
    testing::Values(
        TornCase { "a_moment_the_clock_cannot_hold",
            "{\"f\":0,\"s\":0,\"us\":10}\n{\"f\":0,\"s\":0,\"us\":9223372036854775807}\n", { { 0, { 0, at_us(10) } } } },
        TornCase { "the_last_moment_the_clock_holds", "{\"f\":0,\"s\":0,\"us\":9223372036854775}\n",
            { { 0, { 0, at_us(9'223'372'036'854'775) } } } },
        TornCase { "a_moment_just_past_it", "{\"f\":0,\"s\":0,\"us\":9223372036854776}\n", {} },
        TornCase { "a_moment_before_1970", "{\"f\":0,\"s\":0,\"us\":10}\n{\"f\":4800,\"s\":1,\"us\":-1}\n",
            { { 0, { 0, at_us(10) } } } },
        TornCase { "a_frame_of_2_to_the_63", "{\"f\":9223372036854775808,\"s\":0,\"us\":10}\n", {} },
        TornCase { "a_frame_of_2_to_the_64_less_1", "{\"f\":0,\"s\":0}\n{\"f\":18446744073709551615,\"s\":1}\n",
            { { 0, { 0, std::nullopt } } } },
        TornCase { "a_frame_past_2_to_the_64", "{\"f\":18446744073709551616,\"s\":0}\n", {} },
        TornCase { "the_last_frame_taken", "{\"f\":9223372036854775807,\"s\":0}\n",
            { { 0, { 9'223'372'036'854'775'807u, std::nullopt } } } },
        TornCase { "an_index_past_2_to_the_64", "{\"f\":0,\"s\":18446744073709551616}\n", {} }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(SoundJournal, IsNoneWhereNoneWasWritten)
{
    test::TempDir folder;
    EXPECT_FALSE(read_sound_journal(folder.path() / "system.wav"));
}

} // namespace
} // namespace vimlo
