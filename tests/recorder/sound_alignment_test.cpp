#include "recorder/sound_alignment.h"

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

struct CutCase {
    char const* what;
    std::vector<SoundStretchStart> stretches;
    std::uint64_t total_frames;
    std::vector<PictureStretch> pictures;
    std::vector<SoundCut> cuts;
};

class SoundCuts : public testing::TestWithParam<CutCase> { };

TEST_P(SoundCuts, LineEachStretchUpWithItsPicture)
{
    EXPECT_EQ(plan_sound_cuts(GetParam().stretches, GetParam().total_frames, rate, GetParam().pictures), GetParam().cuts);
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
        CutCase { "no sound at all", {}, 0, { picture(0, 0ms, 1.0) }, { SoundCut { 0, 1000, 0, 0 } } }),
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
