#include "support/take_fixture.h"

#include "recorder/cursor_journal.h"
#include "support/child_process.h"
#include "support/media.h"
#include "support/power_cut.h"
#include "support/temp_dir.h"

namespace vimlo::test {

namespace {

namespace fs = std::filesystem;

fs::path made_once()
{
    static TempDir const made;
    static bool const once = [] {
        auto const work = made.path();
        make_video(work / "seg-000.mp4", 1.0, 160, 120);
        make_video(work / "seg-001.mp4", 0.5, 160, 120);
        make_video(work / "cam-000.mp4", 1.0, 96, 96);
        make_video(work / "cam-001.mp4", 0.5, 96, 96);
        // A plain 44-byte header and no other chunk, as the sound capture writes it.
        run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1.5",
            "-ac", "2", "-c:a", "pcm_s16le", "-fflags", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
            (work / "system.wav").string() });
        auto journal = CursorJournalWriter::start(work, { 160, 120, true });
        for (auto const& point : take_fixture_samples().points) {
            if (journal)
                journal->add_point(point);
        }
        if (journal)
            journal->flush();
        return true;
    }();
    (void)once;
    return made.path();
}

} // namespace

bool take_reached_the_disk(fs::path const& log, fs::path const& work)
{
    // The made recording is flushed under the name it is made under; builds before flushed it
    // under the one it waits under. The sources' flush ends with their folder's.
    return flushed_in_log(log, work / "making.mp4") || flushed_in_log(log, work / "recording.mp4") || flushed_in_log(log, work);
}

InputSamples take_fixture_samples()
{
    InputSamples samples;
    for (int i = 0; i < take_fixture_points; ++i)
        samples.points.push_back({ i * 0.03, 10 + i, 20 + i });
    return samples;
}

void copy_take_fixture(fs::path const& work, TakeParts parts)
{
    auto const made = made_once();
    fs::create_directories(work);
    for (auto const& entry : fs::directory_iterator(made)) {
        auto const name = entry.path().filename().string();
        if ((!parts.webcam && name.starts_with("cam-")) || (!parts.sound && name.ends_with(".wav"))
            || (!parts.journal && name == cursor_journal_name))
            continue;
        fs::copy_file(entry.path(), work / name);
    }
}

} // namespace vimlo::test
