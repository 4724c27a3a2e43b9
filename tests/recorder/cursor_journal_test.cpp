// The journal that carries a take's cursor track through a crash: what the sampler appends is
// what the recovery reads back, and a write cut off by the crash spoils nothing before it.

#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"

#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <ostream>

#include <fstream>
#include <limits>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// Sample data with awkward values: y runs from -40 to 79, the last point's time lies before the
// one ahead of it, and two keys share the time 2.25. A reader that sorted, rounded or merged
// entries would not give the same track back.
InputSamples busy_track()
{
    InputSamples samples;
    for (int i = 0; i < 120; ++i)
        samples.points.push_back({ 0.02 * i, 900 - 3 * i, -40 + i }); // also left of the area
    samples.points.push_back({ 0.1 + 0.2, 7, 7 }); // a time with 17 digits
    samples.clicks = { { 0.4, 888, -36 }, { 1.5, 10, 2 } };
    samples.keys = { { 0.5, "Ctrl+C" }, { 2.25, "Ctrl+Shift+Esc" }, { 2.25, "F5" } };
    return samples;
}

// Writes all points, then clicks, then keys, so entries of different kinds are not in time order
// in the file. Nothing is flushed here; that is left to the caller.
void write_track(CursorJournalWriter& journal, InputSamples const& samples)
{
    for (auto const& point : samples.points)
        journal.add_point(point);
    for (auto const& click : samples.clicks)
        journal.add_click(click);
    for (auto const& key : samples.keys)
        journal.add_key(key);
}

void append(fs::path const& file, std::string const& bytes)
{
    // The temporary stream closes at the end of the statement, so the bytes are in the file before
    // the next read. Append mode also creates a missing file, and binary mode keeps line ends as
    // given.
    std::ofstream(file, std::ios::binary | std::ios::app) << bytes;
}

TEST(CursorJournal, ReadsBackWhatWasWrittenSoTheSideFileIsTheStopsOwn)
{
    test::TempDir folder;
    auto const samples = busy_track();
    CursorJournalHeader const header { 1920, 1080, true };
    {
        auto journal = CursorJournalWriter::start(folder.path(), header);
        ASSERT_TRUE(journal);
        write_track(*journal, samples);
        // Flushed by hand, then the writer goes out of scope, so the read below sees a finished
        // journal.
        journal->flush();
    }

    auto const read = read_cursor_journal(folder.path());

    ASSERT_TRUE(read);
    EXPECT_EQ(read->header, header);
    EXPECT_EQ(read->samples, samples);
    // Comparing the final texts as well shows that a recovered track gives the same side file,
    // digit for digit, as one that never left memory.
    EXPECT_EQ(cursor_data_text(1920, 1080, true, read->samples.points, read->samples.clicks, read->samples.keys),
        cursor_data_text(1920, 1080, true, samples.points, samples.clicks, samples.keys));
}

TEST(CursorJournal, NothingReachesTheFileUntilItIsFlushed)
{
    test::TempDir folder;
    auto journal = CursorJournalWriter::start(folder.path(), { 640, 480, false });
    ASSERT_TRUE(journal);
    journal->add_point({ 0.02, 1, 2 });
    // The read already succeeds here, so start has put the header in the file by itself; only the
    // entries wait for a flush.
    EXPECT_EQ(read_cursor_journal(folder.path())->samples, InputSamples {});

    journal->flush();
    EXPECT_EQ(read_cursor_journal(folder.path())->samples.points, (std::vector<CursorSample> { { 0.02, 1, 2 } }));
}

TEST(CursorJournal, ALineCutOffByACrashIsLeftOutAndTheRestKept)
{
    test::TempDir folder;
    {
        auto journal = CursorJournalWriter::start(folder.path(), { 640, 480, true });
        journal->add_point({ 0.02, 1, 2 });
        journal->add_key({ 0.04, "Tab" });
        journal->flush();
    }
    auto const file = folder.path() / cursor_journal_name;
    // What a write that stopped part-way leaves: a line without its end, then nothing.
    append(file, "{\"p\":[0.06,3,");

    auto const read = read_cursor_journal(folder.path());

    ASSERT_TRUE(read);
    EXPECT_EQ(read->samples.points, (std::vector<CursorSample> { { 0.02, 1, 2 } }));
    EXPECT_EQ(read->samples.keys, (std::vector<KeyPress> { { 0.04, "Tab" } }));
}

// One bad journal line and the name of its test case.
struct DamagedLine {
    char const* what;
    char const* line;
};

// Named by what it shows, in the test list too.
void PrintTo(DamagedLine const& value, std::ostream* out)
{
    *out << value.what;
}

// Puts each damaged line between two good entries, to show that reading goes on after it.
class CursorJournalLine : public testing::TestWithParam<DamagedLine> { };

// Any line that is not a whole entry is skipped; the entries around it stay.
TEST_P(CursorJournalLine, ThatIsNotAnEntryIsSkipped)
{
    test::TempDir folder;
    auto const file = folder.path() / cursor_journal_name;
    // A whole header comes first, since without one the read would fail before reaching the
    // damaged line.
    append(file, "{\"h\":2,\"nocursor\":false,\"w\":2}\n{\"p\":[0.0,1,1]}\n");
    // The added line end keeps the damage to this one line; without it the click that follows
    // would be joined to the broken text.
    append(file, std::string(GetParam().line) + "\n");
    append(file, "{\"c\":[0.5,4,4]}\n");

    auto const read = read_cursor_journal(folder.path());

    ASSERT_TRUE(read);
    EXPECT_EQ(read->samples.points, (std::vector<CursorSample> { { 0.0, 1, 1 } }));
    EXPECT_EQ(read->samples.clicks, (std::vector<CursorSample> { { 0.5, 4, 4 } }));
    EXPECT_TRUE(read->samples.keys.empty());
}

// An entry needs exactly one known kind, the right count of numbers, and whole positions that fit
// 32 bits. 4294967296 is 2 to the power of 32, which a careless narrowing would turn into a
// believable 0. A second header is skipped like any other line that is not an entry.
INSTANTIATE_TEST_SUITE_P(Lines, CursorJournalLine,
    testing::Values(DamagedLine { "cut_before_a_later_write", "{\"p\":[0.2,3" },
        DamagedLine { "not_json", "garbage" }, DamagedLine { "empty", "" },
        DamagedLine { "two_kinds", "{\"p\":[0.2,3,3],\"c\":[0.2,3,3]}" },
        DamagedLine { "too_few_numbers", "{\"p\":[0.2,3]}" },
        DamagedLine { "position_not_whole", "{\"p\":[0.2,3.5,3]}" },
        DamagedLine { "position_beyond_32_bits", "{\"p\":[0.2,4294967296,3]}" },
        DamagedLine { "label_not_text", "{\"k\":[0.2,5]}" }, DamagedLine { "unknown_kind", "{\"z\":[0.2,3,3]}" },
        DamagedLine { "a_second_header", "{\"h\":2,\"nocursor\":false,\"w\":2}" }),
    [](auto const& info) { return std::string(info.param.what); });

// A missing file, a cut header and an entry in the header's place all give an empty result, not an
// empty track, so a caller can tell "no journal" from "nothing recorded".
TEST(CursorJournal, WithoutAWholeHeaderThereIsNoJournal)
{
    test::TempDir folder;
    EXPECT_FALSE(read_cursor_journal(folder.path())) << "no file";
    auto const file = folder.path() / cursor_journal_name;
    append(file, "{\"h\":1080,\"noc");
    EXPECT_FALSE(read_cursor_journal(folder.path())) << "the header cut off";
    // Removed first because append would otherwise continue the cut header's line.
    fs::remove(file);
    append(file, "{\"p\":[0.0,1,1]}\n");
    EXPECT_FALSE(read_cursor_journal(folder.path())) << "no header";
}

// A link under the journal's name stands for any entry already there. Start must refuse it,
// because opening it in the usual way would follow the link and overwrite a file elsewhere.
TEST(CursorJournal, IsNeverWrittenThroughAnEntryAlreadyThere)
{
    test::TempDir folder;
    auto const elsewhere = folder.path() / "elsewhere.txt";
    std::ofstream(elsewhere) << "kept";
    fs::create_symlink(elsewhere, folder.path() / cursor_journal_name);

    EXPECT_FALSE(CursorJournalWriter::start(folder.path(), { 2, 2, false }));
    // The refusal alone is not enough: the linked file must not have been emptied on the way.
    EXPECT_EQ(test::read_bytes(elsewhere), "kept");
}

} // namespace
} // namespace vimlo
