#include "recorder/sound_alignment.h"

#include "ffmpeg/quiet_run.h"
#include "recorder/wav_header.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vimlo {
namespace {

using namespace std::chrono_literals;
using WallClock = std::chrono::system_clock;

// Rates of 1000 frames a second keep the frame numbers readable: a frame is a millisecond.
constexpr std::uint32_t rate = 1000;
WallClock::time_point const t0 = WallClock::time_point(1'800'000'000s);

SoundStretchStart at(std::uint64_t frame, std::optional<std::chrono::milliseconds> captured)
{
    return { frame, captured ? std::optional(t0 + *captured) : std::nullopt };
}

PictureStretch picture(std::size_t index, std::optional<std::chrono::milliseconds> first_frame, double seconds)
{
    return { index, first_frame ? std::optional(t0 + *first_frame) : std::nullopt, seconds };
}

// The stretches in their order; none for one whose start was lost.
SoundStretches in_order(std::vector<std::optional<SoundStretchStart>> const& stretches)
{
    SoundStretches numbered;
    for (std::size_t k = 0; k < stretches.size(); ++k) {
        if (stretches[k])
            numbered.emplace(k, *stretches[k]);
    }
    return numbered;
}

struct CutCase {
    char const* what;
    std::vector<std::optional<SoundStretchStart>> stretches;
    std::uint64_t total_frames;
    std::vector<PictureStretch> pictures;
    std::vector<SoundCut> cuts;
};

class SoundCuts : public testing::TestWithParam<CutCase> { };

TEST_P(SoundCuts, LineEachStretchUpWithItsPicture)
{
    EXPECT_EQ(plan_sound_cuts(in_order(GetParam().stretches), GetParam().total_frames, rate, GetParam().pictures),
        GetParam().cuts);
}

INSTANTIATE_TEST_SUITE_P(Recordings, SoundCuts,
    testing::Values(
        // The sound ran 700 ms before the first frame: those 700 ms go; the tail after the
        // last frame goes too.
        CutCase { "sound started before the picture", { at(0, 0ms) }, 5000, { picture(0, 700ms, 4.0) },
            { SoundCut { 700, 4000, 0, 5000 } } },
        // A resume whose sound began 40 ms after its first frame gets 40 ms of silence.
        CutCase { "sound started after the picture", { at(0, 0ms), at(3000, 10'000ms) }, 6000,
            { picture(0, 500ms, 2.4), picture(1, 9960ms, 2.9) },
            { SoundCut { 500, 2400, 0, 3000 }, SoundCut { 2960, 2900, 3000, 6000 } } },
        // The stretch of a segment the join leaves out is skipped: the times say which is which.
        CutCase { "stretch of a dropped segment", { at(0, 0ms), at(1000, 5000ms), at(2000, 9000ms) }, 3000,
            { picture(0, 100ms, 0.8), picture(2, 9100ms, 0.8) },
            { SoundCut { 100, 800, 0, 1000 }, SoundCut { 2100, 800, 2000, 3000 } } },
        // Without times the stretches are taken in order, as they are.
        CutCase { "no times", { at(0, std::nullopt), at(1500, std::nullopt) }, 3000,
            { picture(0, std::nullopt, 1.2), picture(1, 100ms, 1.4) },
            { SoundCut { 0, 1200, 0, 1500 }, SoundCut { 1500, 1400, 1500, 3000 } } },
        // Lengths of a fraction of a frame are rounded on the running total, never a stretch alone.
        CutCase { "rounding does not pile up", { at(0, 0ms), at(1000, 5000ms), at(2000, 9000ms) }, 3000,
            { picture(0, 0ms, 0.3334), picture(1, 5000ms, 0.3334), picture(2, 9000ms, 0.3334) },
            { SoundCut { 0, 333, 0, 1000 }, SoundCut { 1000, 334, 1000, 2000 }, SoundCut { 2000, 333, 2000, 3000 } } },
        CutCase { "no sound at all", {}, 0, { picture(0, 0ms, 1.0) }, { SoundCut { 0, 1000, 0, 0 } } },
        // A frame past any file's end, as far as a journal goes: silence, and no sum leaves
        // the range.
        CutCase { "a stretch past the file's end", { at(9'223'372'036'854'775'807u, 0ms) }, 3000, { picture(0, 100ms, 1.0) },
            { SoundCut { (std::int64_t(1) << 61) + 100, 1000, 9'223'372'036'854'775'807u, 9'223'372'036'854'775'807u } } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// A stretch whose journal lines were lost: the stretches around it keep their places, and its
// picture gets the sound that ends where the next known stretch begins (or the file ends),
// laid against its own end. The sound ran 300 ms before each picture's first frame and 200 ms
// past its last: stretch 0 is [0, 2000), stretch 1 [2000, 4300), stretch 2 [4300, 6300).
INSTANTIATE_TEST_SUITE_P(LostStretches, SoundCuts,
    testing::Values(
        CutCase { "the middle one", { at(0, 0ms), std::nullopt, at(4300, 12'000ms) }, 6300,
            { picture(0, 300ms, 1.5), picture(1, 6300ms, 1.8), picture(2, 12'300ms, 1.5) },
            { SoundCut { 300, 1500, 0, 4300 }, SoundCut { 2500, 1800, 0, 4300 }, SoundCut { 4600, 1500, 4300, 6300 } } },
        CutCase { "the first one", { std::nullopt, at(2000, 6000ms) }, 4000, { picture(0, 300ms, 1.5), picture(1, 6300ms, 1.5) },
            { SoundCut { 500, 1500, 0, 2000 }, SoundCut { 2300, 1500, 2000, 4000 } } },
        CutCase { "the last one", { at(0, 0ms), std::nullopt }, 4300, { picture(0, 300ms, 1.5), picture(1, 6300ms, 1.8) },
            { SoundCut { 300, 1500, 0, 4300 }, SoundCut { 2500, 1800, 0, 4300 } } },
        // Back to back, in their order, before the stretch after them.
        CutCase { "two in a row", { at(0, 0ms), std::nullopt, std::nullopt, at(6000, 20'000ms) }, 8000,
            { picture(0, 300ms, 1.5), picture(1, 6300ms, 1.5), picture(2, 12'300ms, 1.5), picture(3, 20'300ms, 1.5) },
            { SoundCut { 300, 1500, 0, 6000 }, SoundCut { 3000, 1500, 0, 6000 }, SoundCut { 4500, 1500, 0, 6000 },
                SoundCut { 6300, 1500, 6000, 8000 } } },
        // Without times too.
        CutCase { "one without times", { at(0, std::nullopt), std::nullopt, at(4300, std::nullopt) }, 6300,
            { picture(0, std::nullopt, 1.5), picture(1, std::nullopt, 1.8), picture(2, std::nullopt, 1.5) },
            { SoundCut { 0, 1500, 0, 4300 }, SoundCut { 2500, 1800, 0, 4300 }, SoundCut { 4300, 1500, 4300, 6300 } } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Writes a 16-bit mono WAV at `rate` whose sample k holds k.
void write_counting_wav(std::filesystem::path const& path, std::uint16_t frames)
{
    platform::AudioFormat const format { platform::SampleKind::Pcm, 1, rate, 16, 2 };
    auto const header = wav_header(format, frames * 2u);
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<char const*>(header.data()), std::streamsize(header.size()));
    for (std::uint16_t k = 0; k < frames; ++k) {
        char const sample[2] = { char(k & 0xFF), char(k >> 8) };
        file.write(sample, 2);
    }
}

std::vector<std::uint16_t> samples_of(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::vector<char> bytes { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::vector<std::uint16_t> samples;
    for (std::size_t i = wav_header_size; i + 1 < bytes.size(); i += 2)
        samples.push_back(std::uint16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return samples;
}

TEST(CutSound, CopiesEachCutAndFillsWhatLiesOutsideItsStretchWithSilence)
{
    test::TempDir folder;
    write_counting_wav(folder.path() / "in.wav", 10);
    // Frames 2 and 3 of a stretch [0, 5); then one frame of silence before the stretch [5, 10)
    // begins, its frames 5 to 9, and a frame past its end.
    std::vector<SoundCut> const cuts { { 2, 2, 0, 5 }, { 4, 7, 5, 10 } };
    ASSERT_TRUE(write_cut_sound(folder.path() / "in.wav", cuts, folder.path() / "out.wav").is_ok());
    EXPECT_EQ(samples_of(folder.path() / "out.wav"), (std::vector<std::uint16_t> { 2, 3, 0, 5, 6, 7, 8, 9, 0 }));
}

// The plan and the write together: the lost middle stretch plays the samples just before the
// next stretch, not silence, and the stretches around it play their own.
TEST(CutSound, ALostStretchPlaysWhatLiesBeforeTheNextOne)
{
    test::TempDir folder;
    write_counting_wav(folder.path() / "in.wav", 10);
    auto const cuts = plan_sound_cuts(in_order({ at(0, 0ms), std::nullopt, at(7, 10ms) }), 10, rate,
        { picture(0, 0ms, 0.003), picture(1, 5ms, 0.003), picture(2, 10ms, 0.003) });
    ASSERT_TRUE(write_cut_sound(folder.path() / "in.wav", cuts, folder.path() / "out.wav").is_ok());
    EXPECT_EQ(samples_of(folder.path() / "out.wav"), (std::vector<std::uint16_t> { 0, 1, 2, 4, 5, 6, 7, 8, 9 }));
}

// The sound of a long take is a gigabyte or more: an exit that cuts the thread's work short
// is heeded before the next chunk, not at the end of the file.
TEST(CutSound, StopsOnceItsThreadsDeadlineHasPassed)
{
    test::TempDir folder;
    auto const in = folder.path() / "in.wav";
    constexpr std::uint32_t frames = 480'000; // 10 s at 48 kHz, some thirty chunks
    platform::AudioFormat const format { platform::SampleKind::Pcm, 1, 48000, 16, 2 };
    {
        auto const header = wav_header(format, frames * 2u);
        std::ofstream file(in, std::ios::binary);
        file.write(reinterpret_cast<char const*>(header.data()), std::streamsize(header.size()));
        file << std::string(frames * 2u, '\x11');
    }
    std::vector<SoundCut> const cuts { { 0, frames, 0, frames } };

    auto const cut_short = [&] {
        ChildRunDeadline const passed(std::chrono::steady_clock::now() - 1ms);
        return write_cut_sound(in, cuts, folder.path() / "cut.wav");
    }();
    ASSERT_TRUE(cut_short.is_error());
    EXPECT_EQ(cut_short.error(), deadline_passed_error());
    EXPECT_LT(std::filesystem::file_size(folder.path() / "cut.wav"), wav_header_size + 16384 * 2);

    ASSERT_TRUE(write_cut_sound(in, cuts, folder.path() / "whole.wav").is_ok());
    EXPECT_EQ(std::filesystem::file_size(folder.path() / "whole.wav"), wav_header_size + frames * 2u);
}

// A journal's stretch placed far past the file's end (the plan's "a stretch past the file's end")
// is silence; the other cuts keep their sound.
TEST(CutSound, ACutFarPastTheFilesEndIsSilence)
{
    test::TempDir folder;
    write_counting_wav(folder.path() / "in.wav", 10);
    std::uint64_t const past = 9'223'372'036'854'775'807u;
    std::vector<SoundCut> const cuts { { 2, 2, 0, 5 }, { (std::int64_t(1) << 61) + 100, 3, past, past } };
    ASSERT_TRUE(write_cut_sound(folder.path() / "in.wav", cuts, folder.path() / "out.wav").is_ok());
    EXPECT_EQ(samples_of(folder.path() / "out.wav"), (std::vector<std::uint16_t> { 2, 3, 0, 0, 0 }));
}

TEST(CutSound, RefusesAFileThatIsNoSound)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "in.wav") << "not a sound";
    EXPECT_TRUE(write_cut_sound(folder.path() / "in.wav", { { 0, 1, 0, 1 } }, folder.path() / "out.wav").is_error());
}

TEST(CutSound, NamesTheSystemsErrorForAFileThatCannotBeOpened)
{
    test::TempDir folder;
    auto const missing = write_cut_sound(folder.path() / "gone.wav", { { 0, 1, 0, 1 } }, folder.path() / "out.wav");
    ASSERT_TRUE(missing.is_error());
    EXPECT_NE(missing.error().text().find("(os error 2)"), std::string::npos) << missing.error().text();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.wav"));
}

} // namespace
} // namespace vimlo
