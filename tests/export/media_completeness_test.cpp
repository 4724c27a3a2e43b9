// Whether a file ffmpeg says it wrote is all there, on files that real ffmpeg wrote and on the
// same files cut short, as a full disk or a killed run leaves them.
#include "export/media_completeness.h"

#include "support/child_process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

// Two seconds of a moving picture with a tone, written by ffmpeg with these output arguments.
void make_with(fs::path const& path, std::vector<std::string> const& output_arguments)
{
    // Both inputs are generated by lavfi, so no sample file is needed: 2 seconds at 15 frames a
    // second make 30 pictures. The output arguments go between the inputs and the path because
    // ffmpeg applies options to the file named after them.
    std::vector<std::string> arguments { "ffmpeg", "-nostdin", "-y", "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i",
        "testsrc2=s=160x120:r=15:d=2", "-f", "lavfi", "-i", "sine=frequency=440:duration=2" };
    arguments.insert(arguments.end(), output_arguments.begin(), output_arguments.end());
    arguments.push_back(path.string());
    // A failed assertion leaves only this function. The caller goes on with the path, and its own
    // check of the file's completeness still runs.
    ASSERT_EQ(test::run_program(arguments), 0) << path;
}

void keep_first_bytes(fs::path const& path, std::uintmax_t count) { fs::resize_file(path, count); }

struct WrittenCase {
    char const* name;
    char const* file_name;
    std::vector<std::string> output_arguments;
};

class WrittenByFfmpeg : public testing::TestWithParam<WrittenCase> {
protected:
    fs::path make() const
    {
        auto const path = m_folder.path() / GetParam().file_name;
        make_with(path, GetParam().output_arguments);
        return path;
    }
    test::TempDir m_folder;
};

TEST_P(WrittenByFfmpeg, IsWholeAndEveryShorterCutIsBroken)
{
    auto const path = make();
    ASSERT_EQ(media_completeness(path), Completeness::Whole);
    auto const size = fs::file_size(path);
    // The file must be longer than 100 bytes: the sizes are unsigned, so size - 16 would wrap on a
    // tiny file, and resize_file lengthens a file when the count is above its size.
    for (auto const kept : { size - 1, size - 16, size / 2, std::uintmax_t { 100 }, std::uintmax_t { 12 }, std::uintmax_t { 0 } }) {
        // The count in the name keeps the copies apart, since copy_file throws when its target
        // exists. The extension stays, so a cut differs from the whole file in its length and base
        // name alone.
        auto const cut = m_folder.path() / ("cut-" + std::to_string(kept) + fs::path(GetParam().file_name).extension().string());
        fs::copy_file(path, cut);
        keep_first_bytes(cut, kept);
        EXPECT_EQ(media_completeness(cut), Completeness::Broken) << kept << " of " << size << " bytes";
    }
}

// With faststart the index precedes the media data, so a cut of a few bytes leaves the index whole
// and loses only data at the end. Without it the same cut damages the index itself.
INSTANTIATE_TEST_SUITE_P(Containers, WrittenByFfmpeg,
    testing::Values(WrittenCase { "mp4_index_in_front", "a.mp4", { "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", "-movflags", "+faststart" } },
        WrittenCase { "mp4_index_at_the_end", "a.mp4", { "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac" } },
        WrittenCase { "webm", "a.webm", { "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-c:a", "libopus" } },
        WrittenCase { "gif", "a.gif", { "-an" } }),
    [](auto const& info) { return std::string(info.param.name); });

struct OtherCase {
    char const* name;
    char const* file_name;
    std::vector<std::string> output_arguments;
    Completeness expected;
};

class OtherFiles : public testing::TestWithParam<OtherCase> { };

TEST_P(OtherFiles, AreBrokenWithoutAPictureAndUnknownInOtherContainers)
{
    test::TempDir folder;
    auto const path = folder.path() / GetParam().file_name;
    make_with(path, GetParam().output_arguments);
    EXPECT_EQ(media_completeness(path), GetParam().expected);
}

// The files here are complete, so the verdict comes from what they hold: -vn leaves an MP4 or WebM
// with no picture, and an AVI is Unknown although it has one.
INSTANTIATE_TEST_SUITE_P(Files, OtherFiles,
    testing::Values(OtherCase { "mp4_with_sound_alone", "s.mp4", { "-vn", "-c:a", "aac" }, Completeness::Broken },
        OtherCase { "webm_with_sound_alone", "s.webm", { "-vn", "-c:a", "libopus" }, Completeness::Broken },
        OtherCase { "avi", "a.avi", { "-c:v", "mjpeg", "-an" }, Completeness::Unknown }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(MediaCompleteness, AMissingFileOrALinkIsBroken)
{
    test::TempDir folder;
    EXPECT_EQ(media_completeness(folder.path() / "missing.mp4"), Completeness::Broken);
    make_with(folder.path() / "a.gif", { "-an" });
    // The link leads to a GIF made with the arguments of the row above that is Whole, so Broken
    // here is the answer to the link and not to the content behind it.
    fs::create_symlink(folder.path() / "a.gif", folder.path() / "link.gif");
    EXPECT_EQ(media_completeness(folder.path() / "link.gif"), Completeness::Broken);
}

} // namespace
} // namespace vimlo
