// Work folders that sessions left behind become recordings when the program next starts,
// driven through vimlo-invoke, which starts as the program does.

#include "ffmpeg/assemble.h"
#include "library/recordings_list.h"
#include "recorder/recovery.h"
#include "recorder/wav_header.h"
#include "recorder/work_folder_registry.h"
#include "support/background_process.h"
#include "support/capture_children.h"
#include "support/child_process.h"
#include "support/fake_program.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"
#include "support/wav_file.h"

#include <gtest/gtest.h>

#include <ostream>

#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <sys/file.h>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Real input through the X server's test extension, each press held for a few of the
// sampler's 20 ms ticks.
void xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    ASSERT_EQ(test::run_program(arguments), 0);
}

nlohmann::json fullscreen_with_sound()
{
    auto settings = test::plain_session_settings("fullscreen");
    settings["systemAudio"] = true;
    return settings;
}

platform::AudioFormat const float_stereo { platform::SampleKind::Float, 2, 48000, 32, 8 };

// A WAV as the capture writes it, cut off before its end: the header written at its start
// still says it holds no samples. The samples are a 480 Hz square wave, then `torn` bytes.
void write_unfinished_wav(fs::path const& path, double seconds, std::size_t torn = 0)
{
    std::ofstream wav(path, std::ios::binary);
    auto const header = wav_header(float_stereo, 0);
    wav.write(reinterpret_cast<char const*>(header.data()), header.size());
    for (int i = 0; i < int(48000 * seconds); ++i) {
        float const loud = (i / 50) % 2 ? 0.5f : -0.5f;
        wav.write(reinterpret_cast<char const*>(&loud), 4);
        wav.write(reinterpret_cast<char const*>(&loud), 4);
    }
    wav << std::string(torn, '\x01');
}

class Recovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY") || !std::getenv("PULSE_SERVER"))
            GTEST_SKIP() << "needs X and PulseAudio (scripts/with-services)";
    }

    fs::path output() const { return m_home.path() / "Videos" / "Vimlo"; }
    fs::path registry() const { return m_home.path() / ".vimlo" / "sessions"; }
    RecoveryPlaces places() const
    {
        return { [this] { return output(); }, registry() };
    }

    static nlohmann::json ok(test::InvokeSession& session, std::string const& command,
        nlohmann::json const& args = nlohmann::json::object())
    {
        auto answer = session.call(command, args);
        EXPECT_TRUE(answer.contains("ok")) << command << " answered " << answer.dump();
        return answer.value("ok", nlohmann::json());
    }

    // A work folder as a session of an older build, or one that died before its sound files
    // were finished, leaves it: no lock file, WAV headers that still say "no samples".
    fs::path left_folder(std::string const& stamp)
    {
        auto const folder = output() / (".vimlo-session-" + stamp);
        fs::create_directories(folder);
        test::make_video(folder / "seg-000.mp4", 1.0);
        test::make_video(folder / "seg-001.mp4", 1.0);
        write_unfinished_wav(folder / "system.wav", 2.0);
        return folder;
    }

    // A take in a program of its own, with a tone playing, SIGKILLed `seconds` after its start
    // was answered; `during` runs meanwhile. Answers how long the take ran.
    double killed_take(nlohmann::json const& settings, double seconds, std::function<void()> const& during = {})
    {
        test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
            "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
        test::InvokeSession killed(m_home.path());
        ok(killed, "start_recording", { { "settings", settings } });
        auto const started = Clock::now();
        if (during)
            during();
        std::this_thread::sleep_until(started + std::chrono::duration<double>(seconds));
        EXPECT_EQ(::kill(killed.pid(), SIGKILL), 0);
        return seconds_since(started);
    }

    enum class Placed {
        ByThisStart, // its recovery places it
        Before,      // a stop did
    };

    // The one recording that the next start lists, once its recovery has placed it when it
    // does, checked as playable; empty when there is none.
    fs::path listed_recording(test::InvokeSession& session, Placed placed_by = Placed::ByThisStart)
    {
        std::optional<nlohmann::json> placed;
        if (placed_by == Placed::ByThisStart) {
            placed = session.wait_for_event("vimlo://recovered");
            EXPECT_TRUE(placed) << "no recording was placed";
        }
        auto const listed = ok(session, "list_recordings");
        EXPECT_EQ(listed.size(), 1u) << listed.dump();
        if (listed.size() != 1)
            return {};
        fs::path const recording = listed[0]["path"].get<std::string>();
        if (placed)
            EXPECT_EQ(*placed, recording.string()) << "the event names what the listing holds";
        EXPECT_TRUE(test::stream_of(test::probe_media(recording), "video").is_object()) << recording;
        return recording;
    }

    test::TempDir m_home;
};

// The program killed in the middle of a recording: the next start makes the recording from
// what its children wrote, names it from the work folder's stamp and lists it.
TEST_F(Recovery, ARecordingOfAKilledProgramIsMadeAtTheNextStart)
{
    test::BackgroundProcess tone({ "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=48000", "-f", "pulse", "-device", std::getenv("VIMLO_TEST_SINK"), "vimlo-tone" });
    std::string stamp;
    {
        test::InvokeSession killed(m_home.path());
        ok(killed, "start_recording", { { "settings", fullscreen_with_sound() } });
        auto const folders = test::session_folders(output());
        ASSERT_EQ(folders.size(), 1u);
        stamp = folders[0].filename().string().substr(std::string(".vimlo-session-").size());
        ASSERT_TRUE(test::wait_until_written(folders[0] / "seg-000.mp4", 2.0));
        ASSERT_EQ(::kill(killed.pid(), SIGKILL), 0);
    }

    test::InvokeSession next(m_home.path());
    auto const recording = listed_recording(next);

    ASSERT_FALSE(recording.empty());
    EXPECT_EQ(recording, output() / ("vimlo-" + stamp + ".mp4"));
    auto const probed = test::probe_media(recording);
    ASSERT_TRUE(test::stream_of(probed, "video").is_object()) << probed.dump();
    EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    EXPECT_GE(test::duration_of(probed), 2.0) << "what was written before the kill";
    EXPECT_TRUE(test::index_before_media_data(recording));
    EXPECT_TRUE(test::session_folders(output()).empty());
}

// A second program on the same home starts while the first records: the first's work folder
// is left alone, and its stop makes its recording as usual.
TEST_F(Recovery, TheWorkFolderOfALiveSessionIsLeftAlone)
{
    test::InvokeSession recording(m_home.path());
    ok(recording, "start_recording", { { "settings", fullscreen_with_sound() } });
    std::this_thread::sleep_for(2s);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);

    {
        test::InvokeSession other(m_home.path());
        EXPECT_EQ(ok(other, "list_recordings"), nlohmann::json::array());
        EXPECT_EQ(test::session_folders(output()), folders);
    }
    EXPECT_EQ(recover_abandoned_sessions(places()), std::vector<fs::path> {});
    EXPECT_EQ(test::session_folders(output()), folders);

    auto const info = ok(recording, "stop_recording");
    ASSERT_TRUE(info.is_object()) << info.dump();
    EXPECT_GT(test::duration_of(test::probe_media(info["path"].get<std::string>())), 0.0);
    EXPECT_TRUE(test::session_folders(output()).empty());
}

// Folders without a lock file, as older builds leave them: one with segments and sound whose
// writer never finished its header, and one with nothing playable: a segment and a sound file
// cut off inside their headers.
TEST_F(Recovery, AFolderWithSegmentsBecomesARecordingWithItsSoundAndOneWithoutIsRemoved)
{
    left_folder("20260101-120000");
    auto const junk = output() / ".vimlo-session-20260101-130000";
    fs::create_directories(junk);
    std::ofstream(junk / "seg-000.mp4") << std::string(1000, 'x');
    std::ofstream(junk / "system.wav") << std::string(40, '\0');
    std::ofstream(output() / "vimlo-20260101-120000.mp4") << "an earlier recording of that second";

    auto const recording = output() / "vimlo-20260101-120000-2.mp4";
    EXPECT_EQ(recover_abandoned_sessions(places()), std::vector<fs::path> { recording });

    EXPECT_TRUE(test::session_folders(output()).empty());
    ASSERT_TRUE(fs::exists(recording));
    EXPECT_EQ(list_recordings_in(output()).size(), 2u);
    auto const probed = test::probe_media(recording);
    EXPECT_NEAR(test::duration_of(probed), 2.0, 0.2);
    ASSERT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    auto const sound = m_home.path() / "sound.wav";
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-i", recording.string(), "-map", "0:a", "-ac", "1",
                  sound.string() }),
        0);
    auto const stats = test::sox_stats(sound, 0.5, 1.0);
    ASSERT_TRUE(stats);
    EXPECT_GT(stats->rms_amplitude, 0.2) << "the samples the header did not count";
}

// A take without the journal of its sound's stretches (one that could not be written) still
// becomes a recording with all of its sound, laid as it lies.
TEST_F(Recovery, AKilledTakeWithoutItsSoundJournalKeepsItsSound)
{
    killed_take(fullscreen_with_sound(), 4.0);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);
    ASSERT_TRUE(fs::remove(folders[0] / "system.stretches.jsonl"));

    test::InvokeSession next(m_home.path());
    auto const recording = listed_recording(next);

    ASSERT_FALSE(recording.empty());
    auto const probed = test::probe_media(recording);
    ASSERT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    double const video_s = std::stod(test::stream_of(probed, "video").value("duration", "0"));
    double const audio_s = std::stod(test::stream_of(probed, "audio").value("duration", "0"));
    EXPECT_GT(video_s, 3.0);
    // As it lies: it ends where the capture stopped writing, which a loaded machine's late
    // sound can put some tenths before the picture's end.
    EXPECT_GT(audio_s, video_s - 0.7);
    EXPECT_LT(audio_s, video_s + 0.1);
}

struct BrokenFfmpeg {
    char const* what;
    char const* script; // the program named "ffmpeg" on the search path; none at all when null
};

// Named by what it shows, in the test list too.
void PrintTo(BrokenFfmpeg const& value, std::ostream* out)
{
    *out << value.what;
}

class RecoveryWithBrokenFfmpeg : public Recovery, public testing::WithParamInterface<BrokenFfmpeg> { };

// A start that cannot run ffmpeg cannot tell an empty take from a full one: it keeps the work
// folder as it is, and the next start with ffmpeg makes the recording.
TEST_P(RecoveryWithBrokenFfmpeg, KeepsTheWorkFolderForAStartWithAWorkingOne)
{
    double const take = killed_take(fullscreen_with_sound(), 5.0);
    auto const folders = test::session_folders(output());
    ASSERT_EQ(folders.size(), 1u);

    test::TempDir bin;
    if (GetParam().script)
        test::write_script(bin.path(), "ffmpeg", GetParam().script);
    {
        test::InvokeSession broken(m_home.path(), { { "PATH", bin.path().string() } });
        EXPECT_EQ(ok(broken, "list_recordings"), nlohmann::json::array());
        EXPECT_EQ(broken.finish(), 0);
    }
    ASSERT_EQ(test::session_folders(output()), folders);
    EXPECT_GT(fs::file_size(folders[0] / "seg-000.mp4"), 1024u);
    EXPECT_GT(fs::file_size(folders[0] / "system.wav"), wav_header_size);

    test::InvokeSession working(m_home.path());
    auto const recording = listed_recording(working);
    ASSERT_FALSE(recording.empty());
    auto const probed = test::probe_media(recording);
    EXPECT_NEAR(test::duration_of(probed), take, 1.0);
    EXPECT_EQ(test::codecs_of(probed, "audio"), std::vector<std::string> { "aac" });
    EXPECT_TRUE(test::session_folders(output()).empty());
}

INSTANTIATE_TEST_SUITE_P(Ffmpeg, RecoveryWithBrokenFfmpeg,
    testing::Values(BrokenFfmpeg { "none_on_the_search_path", nullptr }, BrokenFfmpeg { "one_that_exits_127", "exit 127" }),
    [](auto const& info) { return std::string(info.param.what); });

struct LeftFolder {
    char const* what;
    std::function<void(fs::path const&)> fill;
    bool stays;
};

// Named by what it shows, in the test list too.
void PrintTo(LeftFolder const& value, std::ostream* out)
{
    *out << value.what;
}

// A fragmented segment as the capture starts it: its header, and no frame yet.
void write_segment_without_frames(fs::path const& path)
{
    ASSERT_EQ(test::run_program({ "ffmpeg", "-y", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=s=320x240:r=30:d=1",
                  "-c:v", "libx264", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", path.string() }),
        0);
    fs::resize_file(path, 800);
}

void write_sound_without_samples(fs::path const& path)
{
    write_unfinished_wav(path, 0.0);
}

class RecoveredFolder : public Recovery, public testing::WithParamInterface<LeftFolder> { };

// Nothing the user recorded goes on a guess: only what ffmpeg read through and found empty.
TEST_P(RecoveredFolder, IsRemovedOnlyWhenFfmpegFoundNothingInIt)
{
    auto const folder = output() / ".vimlo-session-20260101-120000";
    fs::create_directories(folder);
    GetParam().fill(folder);

    EXPECT_EQ(recover_abandoned_sessions(places()), std::vector<fs::path> {});

    EXPECT_EQ(fs::exists(folder), GetParam().stays);
}

INSTANTIATE_TEST_SUITE_P(Folders, RecoveredFolder,
    testing::Values(LeftFolder { "only_sound", [](auto const& f) { write_unfinished_wav(f / "system.wav", 1.0); }, true },
        LeftFolder { "a_segment_without_frames_and_sound",
            [](auto const& f) {
                write_segment_without_frames(f / "seg-000.mp4");
                write_unfinished_wav(f / "mic.wav", 1.0);
            },
            true },
        LeftFolder { "a_webcam_segment_with_frames",
            [](auto const& f) {
                write_segment_without_frames(f / "seg-000.mp4");
                test::make_video(f / "cam-000.mp4", 1.0, 160, 120);
            },
            true },
        // ffmpeg cannot read it, and it is far larger than a segment before its first frame.
        LeftFolder { "a_segment_whose_start_is_damaged",
            [](auto const& f) {
                test::make_video(f / "seg-000.mp4", 6.0);
                std::fstream(f / "seg-000.mp4", std::ios::binary | std::ios::in | std::ios::out) << std::string(4096, '\0');
            },
            true },
        LeftFolder { "a_file_of_someone_else", [](auto const& f) { std::ofstream(f / "notes.txt") << "mine"; }, true },
        LeftFolder { "a_folder_inside", [](auto const& f) { fs::create_directory(f / "inside"); }, true },
        LeftFolder { "nothing_but_empty_files",
            [](auto const& f) {
                write_segment_without_frames(f / "seg-000.mp4");
                write_sound_without_samples(f / "system.wav");
                std::ofstream(f / "seg-000.log") << "x11grab said something";
                std::ofstream(f / "cursor.jsonl") << "{\"h\":2,\"nocursor\":false,\"w\":2}\n";
            },
            false },
        LeftFolder { "nothing_at_all", [](auto const&) {}, false }),
    [](auto const& info) { return std::string(info.param.what); });

// Nothing waits for the recovery: the listing answers at once with what is placed so far,
// the commands behind it and a new take's start answer as on a clean start, and the page is
// told of the take once it is placed.
TEST_F(Recovery, AfterAKilledMinuteNoCommandWaitsAndTheTakeIsToldWhenPlaced)
{
    double const take = killed_take(fullscreen_with_sound(), 60.0);
    ASSERT_EQ(test::session_folders(output()).size(), 1u);
    // The recovery's mix of the take is held a few seconds, so that it surely still runs while
    // the commands come, however fast this machine makes it.
    test::TempDir bin;
    test::write_script(bin.path(), "ffmpeg", "case \"$*\" in *+faststart*) sleep 5;; esac\nexec /usr/bin/ffmpeg \"$@\"");
    test::InvokeSession next(m_home.path(), { { "PATH", bin.path().string() + ":" + std::getenv("PATH") } });
    // The commands come once the program's own first runs (finding ffmpeg, trying the
    // encoders) are over, as they are long before a page can ask anything.
    auto const starting_up = [&] {
        for (char const* argument : { "-version", "-encoders", "color=c=black" }) {
            if (!test::ffmpeg_processes_with(argument, next.pid()).empty())
                return true;
        }
        return test::ffmpeg_processes_with("+faststart", next.pid()).empty();
    };
    auto const launched = Clock::now();
    for (int quiet = 0; quiet < 3 && seconds_since(launched) < 20;) {
        std::this_thread::sleep_for(100ms);
        quiet = starting_up() ? 0 : quiet + 1;
    }
    ASSERT_FALSE(starting_up()) << "the recovery's mix never began";

    std::vector<std::string> const commands { "list_recordings", "list_monitors", "start_recording" };
    std::vector<Clock::time_point> sent;
    for (auto const& command : commands) {
        next.send(command, command == "start_recording" ? nlohmann::json { { "settings", test::plain_session_settings("fullscreen") } }
                                                        : nlohmann::json::object());
        sent.push_back(Clock::now());
    }
    std::vector<nlohmann::json> answers;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        answers.push_back(next.next_answer());
        EXPECT_LT(seconds_since(sent[i]), 0.5) << commands[i] << " waited for the recovery";
    }

    EXPECT_EQ(answers[0], (nlohmann::json { { "ok", nlohmann::json::array() } })) << "nothing is placed yet";
    EXPECT_TRUE(answers[1].contains("ok")) << answers[1].dump();
    EXPECT_EQ(answers[2], (nlohmann::json { { "ok", nullptr } }));
    ok(next, "cancel_recording");
    auto const recording = listed_recording(next);
    ASSERT_FALSE(recording.empty());
    EXPECT_NEAR(test::duration_of(test::probe_media(recording)), take, 1.0);
    EXPECT_TRUE(test::session_folders(output()).empty());
}

// A take killed with the smooth cursor: the recovered recording gets the side file its stop
// would have written, with the cursor, clicks and keys up to the last second.
TEST_F(Recovery, AKilledTakeWithTheSmoothCursorKeepsItsCursorClicksAndKeys)
{
    auto settings = fullscreen_with_sound();
    settings["smoothCursor"] = true;
    xdotool({ "mousemove", "100", "100" });
    killed_take(settings, 5.0, [] {
        xdotool({ "sleep", "0.5", "mousemove", "400", "300", "sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mouseup", "1" });
        xdotool({ "sleep", "1", "mousemove", "900", "700", "sleep", "0.2", "mousedown", "1", "sleep", "0.2", "mouseup", "1" });
        xdotool({ "sleep", "0.5", "keydown", "ctrl+c", "sleep", "0.2", "keyup", "ctrl+c" });
        xdotool({ "mousemove", "1000", "800" });
    });

    test::InvokeSession next(m_home.path());
    auto const recording = listed_recording(next);
    ASSERT_FALSE(recording.empty());
    // Parsed keeping the file's own order of keys.
    auto const side = nlohmann::ordered_json::parse(test::read_bytes(recording.string() + ".cursor.json"), nullptr, false);

    ASSERT_TRUE(side.is_object()) << "no side file beside " << recording;
    std::vector<std::string> keys;
    for (auto const& [key, value] : side.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string> { "clicks", "h", "keys", "nocursor", "points", "w" }));
    auto const probed = test::stream_of(test::probe_media(recording), "video");
    EXPECT_EQ(side["w"], probed["width"]);
    EXPECT_EQ(side["h"], probed["height"]);
    EXPECT_EQ(side["nocursor"], true);
    ASSERT_FALSE(side["points"].empty());
    EXPECT_GE(side["points"].back()["t"].get<double>(), 4.0);
    ASSERT_EQ(side["clicks"].size(), 2u) << side["clicks"].dump();
    EXPECT_EQ(side["clicks"][0]["x"], 400);
    EXPECT_EQ(side["clicks"][1]["y"], 700);
    ASSERT_EQ(side["keys"].size(), 1u) << side["keys"].dump();
    EXPECT_EQ(side["keys"][0]["label"], "Ctrl+C");
}

struct OutputChange {
    char const* what;
    // Before the take, in the recording session: where the output folder is.
    std::function<fs::path(test::InvokeSession&, fs::path const& home)> before;
    // In the middle of the take.
    std::function<void(test::InvokeSession&, fs::path const& output)> during;
    // After the stop, before the next start: what the user does to get things going again.
    std::function<void(fs::path const& output)> after;
    // What the stop answers when it cannot make the recording itself; none: it makes it.
    std::optional<std::string> stop_error;
};

// Named by what it shows, in the test list too.
void PrintTo(OutputChange const& value, std::ostream* out)
{
    *out << value.what;
}

class RecoveryAfterOutputChange : public Recovery, public testing::WithParamInterface<OutputChange> { };

// Wherever the output folder went, the take ends in the library: at its stop or at a later start.
TEST_P(RecoveryAfterOutputChange, EndsInAPlayableRecordingInTheLibrary)
{
    fs::path output_dir;
    {
        test::InvokeSession recording(m_home.path());
        output_dir = GetParam().before(recording, m_home.path());
        ok(recording, "start_recording", { { "settings", fullscreen_with_sound() } });
        std::this_thread::sleep_for(2s);
        ok(recording, "pause_recording");
        ok(recording, "resume_recording");
        GetParam().during(recording, output_dir);
        std::this_thread::sleep_for(2s);
        auto const stopped = recording.call("stop_recording");
        if (GetParam().stop_error)
            EXPECT_EQ(stopped, (nlohmann::json { { "err", *GetParam().stop_error } }));
        else
            EXPECT_TRUE(stopped.contains("ok")) << stopped.dump();
        EXPECT_EQ(recording.finish(), 0);
    }
    GetParam().after(output_dir);

    test::InvokeSession next(m_home.path());
    auto const recording = GetParam().stop_error ? listed_recording(next) : listed_recording(next, Placed::Before);
    ASSERT_FALSE(recording.empty());
    EXPECT_GT(test::duration_of(test::probe_media(recording)), 2.5);
    EXPECT_TRUE(fs::is_empty(registry())) << "no entry left for a folder that is done with";
}

fs::path set_output(test::InvokeSession& session, fs::path const& folder)
{
    EXPECT_EQ(session.call("set_output_dir", { { "path", folder.string() } }), (nlohmann::json { { "ok", nullptr } }));
    return folder;
}

// The longest name a session's files can have there: the system's limit less the work
// folder's name and its longest file name.
fs::path folder_near_the_length_limit(fs::path const& home)
{
    constexpr std::size_t limit = 4095;
    std::size_t const inside = std::string_view("/.vimlo-session-20260101-120000-2/system.stretches.jsonl").size();
    auto folder = home;
    while (folder.native().size() + 201 + inside < limit)
        folder /= std::string(200, 'd');
    return folder / std::string(limit - folder.native().size() - 1 - inside, 'e');
}

INSTANTIATE_TEST_SUITE_P(Changes, RecoveryAfterOutputChange,
    testing::Values(
        OutputChange { "set_to_a_folder_the_stop_cannot_write",
            [](auto&, auto const& home) { return home / "Videos" / "Vimlo"; },
            [](auto& session, auto const& output) {
                auto const other = output.parent_path() / "Other";
                set_output(session, other);
                fs::remove_all(other);
                std::ofstream(other) << "a file where the folder was";
            },
            [](auto const& output) {
                auto const other = output.parent_path() / "Other";
                fs::remove(other); // the next start makes it again
            },
            "Not a directory (os error 20)" },
        OutputChange { "renamed", [](auto&, auto const& home) { return home / "Videos" / "Vimlo"; },
            [](auto&, auto const& output) { fs::rename(output, output.parent_path() / "Vimlo (renamed)"); },
            [](auto const&) {}, "No such file or directory (os error 2)" },
        OutputChange { "named_with_a_line_break",
            [](auto& session, auto const& home) { return set_output(session, home / "Videos" / "two\nlines"); },
            [](auto&, auto const&) {}, [](auto const&) {}, std::nullopt },
        OutputChange { "near_the_length_limit",
            [](auto& session, auto const& home) { return set_output(session, folder_near_the_length_limit(home)); },
            [](auto&, auto const&) {}, [](auto const&) {}, std::nullopt }),
    [](auto const& info) { return std::string(info.param.what); });

struct EntryCase {
    char const* what;
    std::function<void(fs::path const& folder)> change; // done to the entry's folder before the start
    bool entry_stays;
};

// Named by what it shows, in the test list too.
void PrintTo(EntryCase const& value, std::ostream* out)
{
    *out << value.what;
}

class RegistryAtStart : public testing::TestWithParam<EntryCase> { };

// An entry goes only when its folder is certainly gone: a folder out of reach now (its disk not
// mounted, its output folder moved away) may come back, and its take with it.
TEST_P(RegistryAtStart, KeepsAnEntryWhileItsFolderMayComeBack)
{
    test::TempDir root;
    auto const folder = root.path() / "disk" / "Vimlo" / ".vimlo-session-20260101-120000";
    auto const registry = root.path() / "sessions";
    fs::create_directories(folder);
    ASSERT_TRUE(WorkFolderEntry::create(registry, folder).is_ok());
    GetParam().change(folder);

    EXPECT_EQ(recover_abandoned_sessions({ [&] { return root.path() / "Videos"; }, registry }), std::vector<fs::path> {});

    EXPECT_EQ(registered_work_folders(registry).size(), GetParam().entry_stays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Folders, RegistryAtStart,
    testing::Values(EntryCase { "its_disk_not_mounted", [](auto const& f) { fs::remove_all(f.parent_path().parent_path()); }, true },
        EntryCase { "its_output_folder_gone", [](auto const& f) { fs::remove_all(f.parent_path()); }, true },
        EntryCase { "removed_from_its_output_folder", [](auto const& f) { fs::remove_all(f); }, false },
        EntryCase { "a_file_in_its_place",
            [](auto const& f) {
                fs::remove_all(f);
                std::ofstream(f) << "not ours";
            },
            false }),
    [](auto const& info) { return std::string(info.param.what); });

TEST(WavSizes, AreSetToTheWholeFramesTheFileHolds)
{
    test::TempDir folder;
    auto const wav = folder.path() / "mic.wav";
    write_unfinished_wav(wav, 0.5, 3);

    ASSERT_TRUE(repair_wav_sizes(wav));
    auto const bytes = test::file_bytes(wav);
    std::uint32_t const data = 24000 * 8;
    EXPECT_EQ(test::u32_at(bytes, 40), data);
    EXPECT_EQ(test::u32_at(bytes, 4), 36 + data);

    std::ofstream(folder.path() / "not.wav") << std::string(100, 'x');
    EXPECT_FALSE(repair_wav_sizes(folder.path() / "not.wav"));
    EXPECT_FALSE(repair_wav_sizes(folder.path() / "absent.wav"));
}

} // namespace
} // namespace vimlo
