// An export to the name of an earlier one, interrupted: its ffmpeg killed, the disk full, the
// back end killed. The earlier file stays exactly as it was, and nothing is left that could be
// taken for an export.

#include "export/export_flow.h"
#include "library/recordings_list.h"
#include "support/capture_children.h"
#include "support/export_fixture.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Long enough that every way is still writing when it is interrupted.
constexpr double recording_seconds = 20;
// Plain text rather than media, so a single byte written over it shows when the tests compare the
// whole file.
std::string const earlier_export = "the earlier export, kept";

// Frame rate, scale and quality are the same for all cases, so the cases differ in format and
// style alone (and in the trim that the full-disk test sets afterwards).
ExportOptions options_for(std::string format, bool styled)
{
    ExportOptions options;
    options.format = std::move(format);
    options.fps = 15;
    options.scale = 1;
    options.quality = 90;
    // Without this the style stays unset, which options_json below relies on to leave its key out.
    if (styled)
        options.style = ExportStyle { { "solid", "112233" }, 10, 0, false };
    return options;
}

// Builds the same options as JSON for the test that drives the back end as a separate process. The
// trim is not carried over, so a case with a trim_start other than 0 would be sent without it.
nlohmann::json options_json(ExportOptions const& options)
{
    nlohmann::json json { { "format", options.format }, { "fps", options.fps }, { "scale", options.scale }, { "quality", options.quality } };
    if (options.style)
        json["style"] = { { "background", { { "kind", options.style->background.kind }, { "value", options.style->background.value } } },
            { "padding", options.style->padding }, { "cornerRadius", options.style->corner_radius }, { "shadow", options.style->shadow } };
    return json;
}

// The files of the export's own in the folder that hold something: the output before it is in
// place, or the render's intermediate.
bool own_file_written(fs::path const& folder)
{
    // With an error code, a folder that cannot be opened gives an empty range, and the answer is
    // false instead of an exception.
    std::error_code ignored;
    for (auto const& entry : fs::directory_iterator(folder, ignored)) {
        auto const name = entry.path().filename().string();
        // The leading dot keeps the recording and the earlier export from counting, since both
        // names begin with "vimlo-". An own file that exists but is still empty does not count
        // either.
        if (name.starts_with(".") && (name.find(".partial") != std::string::npos || name.ends_with(".processed.mp4"))
            && fs::file_size(entry.path(), ignored) > 0)
            return true;
    }
    return false;
}

std::vector<std::string> names_in(fs::path const& folder)
{
    std::vector<std::string> names;
    for (auto const& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets the tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Gives every test a fresh folder with one recording in it. The earlier export is not made here,
// because its folder and extension depend on the case.
class ReplacingAnExport : public testing::Test {
protected:
    void SetUp() override
    {
        m_recording = m_folder.path() / "vimlo-20250101-120000.mp4";
        test::make_recording_with_tone(m_recording, recording_seconds, 640, 360);
    }

    // Puts the earlier export in place and returns its path. The temporary stream is closed at the
    // end of its statement, so the text is on disk before an export starts.
    fs::path output_in(fs::path const& folder, std::string const& format) const
    {
        auto const output = folder / ("vimlo-20250101-120000-export." + format);
        std::ofstream(output) << earlier_export;
        return output;
    }

    test::TempDir m_folder;
    fs::path m_recording;
};

// One ffmpeg run to kill within one way of exporting. A styled WebM appears twice in the list
// below, once for its "-filter_complex" run and once for its "libvpx-vp9" run.
struct KillCase {
    char const* name;
    char const* format;
    bool styled;
    char const* run; // an argument of the ffmpeg run that is killed
    // False for palettegen, which puts out its palette only after reading all the frames, so there
    // is no partial output to wait for.
    bool written; // killed once it has written something, not at once
};

class KilledFfmpeg : public ReplacingAnExport, public testing::WithParamInterface<KillCase> { };

// The export blocks this thread until it ends, so a second thread looks for the chosen run and
// kills it meanwhile.
TEST_P(KilledFfmpeg, LeavesTheEarlierFileAndNothingElse)
{
    auto const& c = GetParam();
    auto const output = output_in(m_folder.path(), c.format);
    // Ends the polling when the export is over without a matching run having been killed;
    // otherwise the join below could wait the full 120 seconds.
    std::atomic<bool> finished { false };
    std::atomic<bool> killed { false };
    std::thread killer([&] {
        auto const deadline = Clock::now() + 120s;
        while (!finished && Clock::now() < deadline) {
            auto const runs = test::ffmpeg_processes_with(c.run);
            // Both conditions are looked at again on each pass, since the run may be there before
            // it has written a byte. The file check covers the whole folder, so a non-empty
            // intermediate left by an earlier run of the same export satisfies it too.
            if (!runs.empty() && (!c.written || own_file_written(m_folder.path()))) {
                ::kill(runs.front(), SIGKILL);
                killed = true;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
    });
    test::EventLog app;

    auto const result = export_recording(app, m_recording.string(), options_for(c.format, c.styled), output.string());
    finished = true;
    // The join has to come before the assertions: a failed ASSERT returns from the test, and
    // destroying a thread that is still joinable terminates the program.
    killer.join();

    // Without this, an export that was not interrupted would be judged as if it had been.
    ASSERT_TRUE(killed) << "the export ended before its run could be killed";
    ASSERT_TRUE(result.is_error());
    // Only the beginning is fixed; what follows the colon is left open.
    EXPECT_THAT(result.error().text(), testing::StartsWith("ffmpeg 처리 실패: "));
    EXPECT_EQ(test::read_bytes(output), earlier_export);
    // The whole folder is compared, so a leftover partial file or intermediate fails the test. The
    // export comes first because "-" sorts before "." after the shared "vimlo-20250101-120000".
    EXPECT_EQ(names_in(m_folder.path()), (std::vector<std::string> { "vimlo-20250101-120000-export." + std::string(c.format), "vimlo-20250101-120000.mp4" }));
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledFfmpeg,
    testing::Values(KillCase { "webm", "webm", false, "libvpx-vp9", true }, KillCase { "gif_palette", "gif", false, "palettegen", false },
        KillCase { "gif_frames", "gif", false, "paletteuse", true }, KillCase { "rendered_mp4", "mp4", true, "-filter_complex", true },
        KillCase { "rendered_webm_render", "webm", true, "-filter_complex", true },
        KillCase { "rendered_webm_conversion", "webm", true, "libvpx-vp9", true }),
    [](auto const& info) { return std::string(info.param.name); });

// Also used by KilledBackEnd below, which reads the format and the style but not the trim.
struct DiskCase {
    char const* name;
    char const* format;
    bool styled;
    float trim_start;
};

// The output's folder on a small disk of its own, filled up before the export.
class ExportOnAFullDisk : public ReplacingAnExport, public testing::WithParamInterface<DiskCase> {
protected:
    // The base makes the recording first, in the folder outside the small disk, so it takes up
    // none of the disk's room. A skip here keeps the test body from running.
    void SetUp() override
    {
        ReplacingAnExport::SetUp();
        if (!m_disk.mounted())
            GTEST_SKIP() << "cannot mount a small disk here: " << m_disk.why_not();
    }

    fs::path disk() const { return m_disk.folder(); }

    // Base members are built first and destroyed last, so m_folder exists before the disk is set
    // up inside it and outlives the disk object.
    test::SmallDisk m_disk { m_folder.path() / "disk" };
};

TEST_P(ExportOnAFullDisk, IsToldWithTheSystemsTextAndTheEarlierFileStays)
{
    auto const& c = GetParam();
    // The earlier export must be written before fill(), as afterwards there would be no room for
    // its text.
    auto const output = output_in(disk(), c.format);
    m_disk.fill();
    auto options = options_for(c.format, c.styled);
    options.trim_start = c.trim_start;
    test::EventLog app;

    auto const result = export_recording(app, m_recording.string(), options, output.string());

    ASSERT_TRUE(result.is_error());
    // Compared in full and the same for every way, whether the export is a copy or a render. 28 is
    // ENOSPC on Linux.
    EXPECT_EQ(result.error().text(), "No space left on device (os error 28)");
    EXPECT_EQ(test::read_bytes(output), earlier_export);
    // The recording is missing from this list because it lies outside the disk; "filler" is what
    // takes up the space.
    EXPECT_EQ(names_in(disk()), (std::vector<std::string> { "filler", output.filename().string() }));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExportOnAFullDisk,
    testing::Values(DiskCase { "copy", "mp4", false, 0 }, DiskCase { "trimmed_copy", "mp4", false, 2 }, DiskCase { "gif", "gif", false, 0 },
        DiskCase { "webm", "webm", false, 0 }, DiskCase { "rendered_mp4", "mp4", true, 0 }),
    [](auto const& info) { return std::string(info.param.name); });

// Whether any process still runs with a path inside the folder among its arguments.
bool process_using(fs::path const& folder)
{
    // An unreadable /proc counts as no process found.
    std::error_code ignored;
    for (auto const& entry : fs::directory_iterator("/proc", ignored)) {
        std::string const command = test::process_command_line(entry.path());
        // The "/." narrows the match to hidden files directly in the folder. With a folder /tmp/x,
        // "/tmp/x/.vimlo-a" matches, while a process that names just "/tmp/x/vimlo-a.mp4" does
        // not.
        if (command.find(folder.string() + "/.") != std::string::npos)
            return true;
    }
    return false;
}

class KilledBackEnd : public ReplacingAnExport, public testing::WithParamInterface<DiskCase> { };

// The back end's children finish what they write when it dies; that goes to files whose names
// say what they are, never to the output, and the library does not list them.
TEST_P(KilledBackEnd, LeavesTheEarlierFileAndOnlyFilesThatSayTheyArePartial)
{
    auto const& c = GetParam();
    auto const output = output_in(m_folder.path(), c.format);
    // A home apart from m_folder, so that whatever the back end keeps there cannot show up in the
    // folder listing below.
    test::TempDir home;
    {
        test::InvokeSession invoke(home.path());
        invoke.send("export_recording",
            { { "input", m_recording.string() }, { "options", options_json(options_for(c.format, c.styled)) }, { "outPath", output.string() } });
        auto const deadline = Clock::now() + 120s;
        while (!own_file_written(m_folder.path()) && Clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        // The loop also ends on its deadline; this tells that apart from an export that had begun
        // to write.
        ASSERT_TRUE(own_file_written(m_folder.path()));
        ::kill(invoke.pid(), SIGKILL);
        invoke.finish();
    }
    // SIGKILL on the back end does not stop its children. The folder is judged once none of them
    // names a hidden file in it any more, or after 60 seconds.
    auto const deadline = Clock::now() + 60s;
    while (process_using(m_folder.path()) && Clock::now() < deadline)
        std::this_thread::sleep_for(100ms);

    EXPECT_EQ(test::read_bytes(output), earlier_export);
    for (auto const& name : names_in(m_folder.path())) {
        if (name == output.filename() || name == m_recording.filename())
            continue;
        // The prefix is a dot and the output's name without its extension, which ties a leftover
        // to the export it came from.
        EXPECT_TRUE(name.starts_with(".vimlo-20250101-120000-export.")) << name;
        EXPECT_TRUE(name.find(".partial.") != std::string::npos || name.ends_with(".processed.mp4")) << name;
    }
    auto const listed = list_recordings_in(m_folder.path());
    // One entry, although the earlier export is there as well: it is expected to stay out of the
    // list, even in the case where it is an mp4, just like the hidden leftovers.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, m_recording.filename().string());
}

INSTANTIATE_TEST_SUITE_P(Ways, KilledBackEnd,
    testing::Values(DiskCase { "webm", "webm", false, 0 }, DiskCase { "rendered_mp4", "mp4", true, 0 }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
