// The order in which a stop and a start's recovery place a take: the recording's own name comes
// after its side files, the recording reaches the disk before the work folder's media go, a kill
// at any moment of it leaves nothing a start makes a second recording of, and a recording
// deleted meanwhile gets nothing beside its name. What the file system is asked, and when, is
// seen from outside by strace; the inner checks run in a process of their own under it.

#include "recorder/take_placing.h"

#include "recorder/cursor_journal.h"
#include "recorder/placing_record.h"
#include "recorder/recovery.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/temp_dir.h"
#include "support/opened_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr char const* stamp = "20260101-120000";
constexpr char const* inner_root_variable = "VIMLO_TEST_PLACING_ROOT";

std::string recording_name()
{
    return std::string("vimlo-") + stamp + ".mp4";
}

// The take's files as a killed session leaves them, in `work`: a screen segment, a webcam
// segment (two when `webcam_segments` says so) and the cursor journal.
void make_take(fs::path const& work, int webcam_segments = 1)
{
    fs::create_directories(work);
    test::make_video(work / "seg-000.mp4", 1.0);
    for (int i = 0; i < webcam_segments; ++i)
        test::make_video(work / ("cam-00" + std::to_string(i) + ".mp4"), 1.0);
    auto journal = CursorJournalWriter::start(work, { 320, 240, true });
    ASSERT_TRUE(journal);
    for (int i = 0; i < 40; ++i)
        journal->add_point({ i * 0.025, 10 + i, 20 + i });
    journal->flush();
}

InputSamples points()
{
    InputSamples samples;
    for (int i = 0; i < 40; ++i)
        samples.points.push_back({ i * 0.025, 10 + i, 20 + i });
    return samples;
}

enum class Placer { Stop, Recovery };

void PrintTo(Placer placer, std::ostream* out)
{
    *out << (placer == Placer::Stop ? "stop" : "recovery");
}

std::string case_name(testing::TestParamInfo<Placer> const& info)
{
    return info.param == Placer::Stop ? "Stop" : "Recovery";
}

// The work folder of a take in `output`, as its session named it.
fs::path work_folder_in(fs::path const& output)
{
    return output / (std::string(".vimlo-session-") + stamp);
}

// Places the take of `work` into `output` as the stop does, or as the next start does with the
// folder the take's killed session left.
void place(Placer placer, fs::path const& output, fs::path const& registry)
{
    auto const work = work_folder_in(output);
    if (placer == Placer::Stop) {
        auto const placed = place_stopped_take({ { work / "seg-000.mp4" }, { work / "cam-000.mp4" }, {} }, work,
            output / recording_name(), CursorTrack { 320, 240, true, points() });
        ASSERT_TRUE(placed.is_ok()) << placed.error().text();
        ASSERT_TRUE(placed.value().side_files.is_ok()) << placed.value().side_files.error().text();
    } else {
        auto const made = recover_abandoned_sessions({ [output] { return output; }, registry });
        ASSERT_EQ(made.size(), 1u);
    }
}

// The names that came to be in the folder (made or moved there), in the order they came.
class FolderWatch {
public:
    explicit FolderWatch(fs::path const& folder)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch(m_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() { ::close(m_fd); }
    FolderWatch(FolderWatch const&) = delete;
    FolderWatch& operator=(FolderWatch const&) = delete;

    std::vector<std::string> names()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            auto const read = ::read(m_fd, buffer, sizeof buffer);
            if (read <= 0)
                return names;
            for (char* at = buffer; at < buffer + read;) {
                auto const* event = reinterpret_cast<inotify_event const*>(at);
                if (event->len > 0)
                    names.emplace_back(event->name);
                at += sizeof(inotify_event) + event->len;
            }
        }
    }

private:
    int m_fd;
};

class ListedOnlyWhole : public testing::TestWithParam<Placer> { };

// The library lists what has the recording's name: the side files are there before it.
TEST_P(ListedOnlyWhole, TheRecordingsNameComesAfterItsSideFiles)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    make_take(work_folder_in(output));
    FolderWatch watch(output);

    place(GetParam(), output, root.path() / "sessions");

    auto const names = watch.names();
    auto const at = [&](std::string const& name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    auto const recording = at(recording_name());
    ASSERT_LT(recording, static_cast<long>(names.size())) << "the recording never came";
    EXPECT_LT(at(recording_name() + ".webcam.mp4"), recording);
    EXPECT_LT(at(recording_name() + ".cursor.json"), recording);
    EXPECT_EQ(recording, static_cast<long>(names.size()) - 1) << "nothing of the take comes after its recording";
    EXPECT_FALSE(fs::exists(work_folder_in(output)));
}

INSTANTIATE_TEST_SUITE_P(Placers, ListedOnlyWhole, testing::Values(Placer::Stop, Placer::Recovery), case_name);

// --- under strace ------------------------------------------------------------------------------

std::string inner_filter(Placer placer)
{
    return std::string("--gtest_filter=PlacingInside.") + (placer == Placer::Stop ? "Stop" : "Recovery");
}

std::vector<std::string> lines_of(fs::path const& file)
{
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The first line at or after `from` that holds every one of `parts`; the number of lines when none does.
std::size_t first_line_with(std::vector<std::string> const& lines, std::vector<std::string> const& parts, std::size_t from = 0)
{
    for (std::size_t i = from; i < lines.size(); ++i) {
        if (std::all_of(parts.begin(), parts.end(), [&](auto const& part) { return lines[i].find(part) != std::string::npos; }))
            return i;
    }
    return lines.size();
}

class FlushedBeforeMediaGo : public testing::TestWithParam<Placer> { };

// Nothing is made of what is not on the disk, and no name ever points at data that is not: the
// take's sources and their folder are flushed before the run that makes the recording; the
// recording and its webcam side file are flushed under names of their own before they take
// their names in the work folder, and the record says they are made; they then take their
// names in the output folder, whose entries reach the disk, and the record says the recording
// is named, all before the first segment goes.
TEST_P(FlushedBeforeMediaGo, TheSourcesBeforeTheMakingTheMadeFilesBeforeTheirNamesTheFolderAndRecordAfter)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = work_folder_in(output);
    make_take(work);
    auto const trace = root.path() / "trace";

    auto const status = test::run_program({ "env", std::string(inner_root_variable) + "=" + root.path().string(), "strace",
        "-f", "-qq", "-y", "-s", "4096", "-e", "trace=fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat,execve", "-o",
        trace.string(), test::this_test_program().string(), inner_filter(GetParam()) });
    ASSERT_EQ(status, 0);

    auto const lines = lines_of(trace);
    auto const recording = (output / recording_name()).string();
    // Made, named and flushed through the work folder as the placing holds it, "/proc/self/fd/N"
    // (N its descriptor, which the flush of its entries shows), which its ffmpeg runs are given.
    auto const folder_flushed = "<" + work.string() + ">) = 0";
    std::string descriptor;
    for (auto const& line : lines) {
        auto const call = line.find("fsync(");
        if (call == std::string::npos || !line.ends_with(folder_flushed))
            continue;
        descriptor = line.substr(call + 6, line.size() - folder_flushed.size() - call - 6);
        if (!descriptor.empty() && descriptor.find_first_not_of("0123456789") == std::string::npos)
            break;
        descriptor.clear();
    }
    ASSERT_FALSE(descriptor.empty()) << "the work folder is flushed through its descriptor";
    auto const held_work = fs::path("/proc/self/fd") / descriptor;
    auto const making = (held_work / "making.mp4").string();
    auto const made = (held_work / "recording.mp4").string();
    auto const segment_gone = first_line_with(lines, { "unlink", "seg-000.mp4" });
    ASSERT_LT(segment_gone, lines.size()) << "the segment is removed";

    auto const making_run = first_line_with(lines, { "execve(", "ffmpeg", "\"" + making + "\"" });
    ASSERT_LT(making_run, lines.size()) << "the recording is made under a name of its own";
    std::size_t last_source = 0;
    for (auto const* source : { "seg-000.mp4", "cam-000.mp4", "cursor.jsonl" }) {
        auto const flushed = first_line_with(lines, { "fsync(", "<" + (work / source).string() + ">) = 0" });
        EXPECT_LT(flushed, making_run) << source << " reaches the disk before anything is made of it";
        last_source = std::max(last_source, flushed);
    }
    EXPECT_LT(first_line_with(lines, { "fsync(", "<" + work.string() + ">) = 0" }, last_source), making_run)
        << "and the folder's entries";

    auto const made_named = first_line_with(lines, { "rename(", "\"" + making + "\"", "\"" + made + "\"" }, making_run);
    ASSERT_LT(made_named, lines.size());
    EXPECT_LT(first_line_with(lines, { "fsync(", "<" + (work / "making.mp4").string() + ">" }, making_run), made_named);
    auto const recorded_made = first_line_with(lines, { "rename(", ".placing.new-", "placing\"" }, made_named);

    // Named through the output folder's descriptor, which strace shows with its path.
    auto const into_output = [&](std::string const& name) { return "<" + output.string() + ">, \"" + name + "\""; };
    auto const named = first_line_with(lines, { "renameat2(", "\"recording.mp4\"", into_output(recording_name()) });
    ASSERT_LT(named, segment_gone) << "the recording is named before its segment goes";
    EXPECT_LT(recorded_made, named) << "after the record says it is made";
    auto const webcam_named
        = first_line_with(lines, { "renameat2(", "\"recording.mp4.webcam.mp4\"", into_output(recording_name() + ".webcam.mp4") });
    ASSERT_LT(webcam_named, named) << "its webcam side file before it";
    EXPECT_LT(first_line_with(lines, { "fsync(", "<" + (work / "making.mp4").string() + ".webcam.mp4>" }), webcam_named);
    auto const folder_synced = first_line_with(lines, { "fsync(", "<" + output.string() + ">" }, named);
    EXPECT_LT(folder_synced, segment_gone) << "the folder's entries are synced after the names";
    auto const recorded = first_line_with(lines, { "rename", ".placing.new-", "placing\"" }, folder_synced);
    EXPECT_LT(recorded, segment_gone) << "the record says the recording is named before anything goes";
    EXPECT_LT(first_line_with(lines, { "fsync(", "<" + work.string() + ">" }, recorded), segment_gone)
        << "and that record is on the disk";
}

INSTANTIATE_TEST_SUITE_P(Placers, FlushedBeforeMediaGo, testing::Values(Placer::Stop, Placer::Recovery), case_name);

class KilledWhilePlacing : public testing::TestWithParam<Placer> { };

std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(folder, error))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The process is killed as it removes its n-th file, for every n until it ends by itself; the next
// start then has exactly the one recording with its side files, and no work folder.
TEST_P(KilledWhilePlacing, AtAnyRemovalLeavesOneRecordingAfterTheNextStart)
{
    test::TempDir fixture;
    make_take(fixture.path() / "take");
    bool finished = false;
    for (int kill_at = 1; !finished && kill_at <= 60; ++kill_at) {
        SCOPED_TRACE("killed at the removal " + std::to_string(kill_at));
        test::TempDir root;
        auto const output = root.path() / "Vimlo";
        fs::create_directories(output);
        fs::copy(fixture.path() / "take", work_folder_in(output));
        auto const done = root.path() / "done";

        (void)test::run_program({ "env", std::string(inner_root_variable) + "=" + root.path().string(), "strace", "-qq", "-o",
            "/dev/null", "-e", "trace=unlink,unlinkat,rmdir",
            "-e", "inject=unlink,unlinkat,rmdir:signal=KILL:when=" + std::to_string(kill_at), test::this_test_program().string(),
            inner_filter(GetParam()) });
        finished = fs::exists(done);
        (void)recover_abandoned_sessions({ [output] { return output; }, root.path() / "sessions" });

        EXPECT_EQ(names_in(output),
            (std::vector<std::string> { recording_name(), recording_name() + ".cursor.json", recording_name() + ".webcam.mp4" }));
        EXPECT_GT(test::duration_of(test::probe_media(output / recording_name())), 0.5);
    }
    EXPECT_TRUE(finished) << "a run without a kill ends the sweep";
}

INSTANTIATE_TEST_SUITE_P(Placers, KilledWhilePlacing, testing::Values(Placer::Stop, Placer::Recovery), case_name);

// A start finishing the side files of a placed recording while the user deletes it from the
// library (the shim below deletes it as the webcam segments are joined): nothing is written beside
// the missing name, and the folder goes.
TEST(DeletedWhileItsSideFilesAreMade, GetsNoneBesideItsMissingName)
{
    test::TempDir root;
    auto const output = root.path() / "Vimlo";
    auto const work = work_folder_in(output);
    make_take(work, 2);
    test::make_video(output / recording_name(), 1.0);
    auto const identity = platform::regular_file_identity(output / recording_name());
    ASSERT_TRUE(identity.is_ok() && identity.value());
    PlacingRecord const named { PlacingStep::Named, output / recording_name(), {}, { { "", *identity.value() } },
        { ".webcam.mp4", ".cursor.json" } };
    ASSERT_TRUE(write_placing_record(test::opened_folder(work), named).on_disk.is_ok());
    fs::remove(work / "seg-000.mp4"); // the recording's own media went as it was named

    auto const shims = root.path() / "bin";
    fs::create_directories(shims);
    {
        std::ofstream shim(shims / "ffmpeg");
        shim << "#!/bin/sh\ncase \"$*\" in *concat*) rm -f '" << (output / recording_name()).string()
             << "';; esac\nPATH=${PATH#*:} exec ffmpeg \"$@\"\n";
    }
    fs::permissions(shims / "ffmpeg", fs::perms::owner_all);

    auto const status = test::run_program({ "env", "PATH=" + shims.string() + ":" + std::getenv("PATH"),
        std::string(inner_root_variable) + "=" + root.path().string(), test::this_test_program().string(),
        "--gtest_filter=PlacingInside.LeftSideFiles" });

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(fs::exists(root.path() / "done"));
    EXPECT_EQ(names_in(output), std::vector<std::string> {}) << "no side file beside the deleted recording, no folder";
}

// --- the inner runs ------------------------------------------------------------------------------

std::optional<fs::path> inner_root()
{
    auto const* root = std::getenv(inner_root_variable);
    if (!root)
        return std::nullopt;
    return fs::path(root);
}

void say_done(fs::path const& root)
{
    std::ofstream(root / "done") << "done\n";
}

TEST(PlacingInside, Stop)
{
    auto const root = inner_root();
    if (!root)
        GTEST_SKIP() << "runs inside the tests above only";
    place(Placer::Stop, *root / "Vimlo", *root / "sessions");
    say_done(*root);
}

TEST(PlacingInside, Recovery)
{
    auto const root = inner_root();
    if (!root)
        GTEST_SKIP() << "runs inside the tests above only";
    place(Placer::Recovery, *root / "Vimlo", *root / "sessions");
    say_done(*root);
}

TEST(PlacingInside, LeftSideFiles)
{
    auto const root = inner_root();
    if (!root)
        GTEST_SKIP() << "runs inside the tests above only";
    auto const output = *root / "Vimlo";
    auto const finished = place_abandoned_take(
        test::opened_work_folder(work_folder_in(output)), output, [&] { return output / recording_name(); }, [] { return TakePieces {}; });
    EXPECT_EQ(finished.outcome, AbandonedTake::Outcome::Finished);
    say_done(*root);
}

} // namespace
} // namespace vimlo
