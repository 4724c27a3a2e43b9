// Where an export may write, through the real dispatcher in a home of the test's own (which
// is also the folder the tool runs in).
#include "support/invoke_child.h"
#include "support/media.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace vimlo {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::run_invoke;

// Makes missing parent folders and replaces what the file held. The stream is closed when the
// statement ends, so the content is there for the next step.
void write_file(fs::path const& path, std::string const& content)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so comparing with non-empty content also
// catches a file that has gone.
std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The 64-bit type lets the frame rate test send numbers that do not fit a signed 32-bit integer.
json options(std::uint64_t fps = 30)
{
    return { { "format", "mp4" }, { "fps", fps }, { "scale", 1 }, { "quality", 90 } };
}

// One request as one line: dump() without an indent puts in no line breaks and escapes those
// inside strings, so the newline added here is the only one.
std::string export_line(fs::path const& input, std::string const& out_path, json const& with = options())
{
    return json { { "cmd", "export_recording" }, { "args", { { "input", input.string() }, { "options", with }, { "outPath", out_path } } } }.dump()
        + "\n";
}

// Each test has its own home with one recording in Videos/Vimlo, and sends its exports through
// answer_of, which starts the invoke run in that home.
class ExportTarget : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(recording().parent_path());
        test::make_video(recording(), 1);
    }
    fs::path recording() const { return m_home.path() / "Videos/Vimlo/vimlo-20250101-120000.mp4"; }

    // The answer line of one export (after its progress events).
    std::string answer_of(std::string const& out_path, json const& with = options())
    {
        auto const lines = run_invoke(m_home.path(), export_line(recording(), out_path, with));
        // No output at all becomes an empty string, which equals no expected refusal and which
        // json::parse rejects.
        return lines.empty() ? "" : lines.back();
    }

    test::TempDir m_home;
};

// The complete answer line for an error, so the tests check the exact wording and that nothing
// else comes with it.
std::string refused(std::string const& text)
{
    return json { { "err", text } }.dump();
}

// The message repeats the path as it was sent; for the empty path it therefore ends right after
// the colon and space. The "sub" check shows that not even the parent folder is created.
TEST_F(ExportTarget, ARelativeOutputIsRefusedAndNothingIsWrittenInTheWorkingFolder)
{
    for (std::string const out : { "clip-export.mp4", "sub/clip-export.gif", "" }) {
        EXPECT_EQ(answer_of(out), refused("내보낼 위치가 올바르지 않습니다: " + out)) << out;
        EXPECT_FALSE(fs::exists(m_home.path() / "clip-export.mp4"));
        EXPECT_FALSE(fs::exists(m_home.path() / "sub"));
    }
}

// The folder is named like a video, so its extension alone must not let it through. It is tried
// with and without a trailing slash.
TEST_F(ExportTarget, AFolderIsRefusedWithEverythingInIt)
{
    auto const folder = m_home.path() / "exports.mp4";
    write_file(folder / "kept.txt", "kept");
    EXPECT_EQ(answer_of(folder.string()), refused("내보낼 위치가 올바르지 않습니다: " + folder.string()));
    EXPECT_EQ(answer_of(folder.string() + "/"), refused("내보낼 위치가 올바르지 않습니다: " + folder.string() + "/"));
    EXPECT_EQ(read_file(folder / "kept.txt"), "kept");
}

TEST_F(ExportTarget, AFileThatIsNotAVideoIsNeverReplaced)
{
    // Covers a name with no extension, an image, and "clip.mp4.txt", where the last extension
    // counts and not the ".mp4" before it.
    for (char const* name : { "notes.txt", "README", "photo.png", "clip.mp4.txt" }) {
        auto const file = m_home.path() / "Documents" / name;
        write_file(file, "precious");
        EXPECT_EQ(answer_of(file.string()), refused("동영상이나 GIF가 아닌 파일은 덮어쓸 수 없습니다: " + file.string())) << name;
        EXPECT_EQ(read_file(file), "precious") << name;
    }
    // A link is not followed onto whatever it names.
    auto const target = m_home.path() / "Documents/notes.txt";
    // The link's own name ends in .mp4 while its target is a text file. The refusal is the one for
    // a bad location, not the one for a file that is not a video.
    fs::create_symlink(target, m_home.path() / "Documents/link.mp4");
    EXPECT_EQ(answer_of((m_home.path() / "Documents/link.mp4").string()),
        refused("내보낼 위치가 올바르지 않습니다: " + (m_home.path() / "Documents/link.mp4").string()));
    EXPECT_EQ(read_file(target), "precious");
}

TEST_F(ExportTarget, AnEarlierExportIsReplaced)
{
    // Capital letters in the extension are accepted as well.
    for (char const* name : { "clip-export.mp4", "clip-export.MOV", "clip-export.webm", "clip-export.GIF" }) {
        auto const file = m_home.path() / "Videos/Vimlo" / name;
        write_file(file, "an earlier export");
        auto const answer = json::parse(answer_of(file.string()));
        ASSERT_TRUE(answer.contains("ok")) << name << ": " << answer.dump();
        // The options ask for mp4 whatever the file is called, and with no style or trim the
        // result is byte for byte the recording, even under a .webm or .GIF name.
        EXPECT_EQ(read_file(file), read_file(recording())) << name;
    }
}

TEST_F(ExportTarget, AFrameRateOutsideOneTo240IsRefused)
{
    auto const out = (m_home.path() / "Videos/Vimlo/clip-export.gif").string();
    json gif = options();
    gif["format"] = "gif";
    // 0 and 241 lie just outside the range. 2147483648 is 2^31 and 4294967295 is 2^32 - 1;
    // narrowed to a signed 32-bit integer they would turn negative, yet the message must show the
    // number as sent.
    for (std::uint64_t fps : { 0ull, 241ull, 2147483648ull, 4294967295ull }) {
        gif["fps"] = fps;
        EXPECT_EQ(answer_of(out, gif), refused("프레임 속도는 1에서 240 사이여야 합니다: " + std::to_string(fps))) << fps;
        EXPECT_FALSE(fs::exists(out));
    }
}

} // namespace
} // namespace vimlo
