/*
 * Builds a real tree of files and symbolic links and asks a `FileScope` which requested paths it
 * resolves; an empty result means refused. The fixture allows three patterns and one folder
 * without its subfolders before a test body runs. The table cases then request paths with dots,
 * doubled slashes and links, where the file finally reached decides and not the spelling. The last
 * test widens the scope while it is in use.
 */
#include "shell/file_scope.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace vimlo::shell {
namespace {

namespace fs = std::filesystem;

// A tree with files in and out of the scope and links leading across its edge.
class FileScopeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Made canonical because the scope works on canonical paths, and a link above the tree
        // would blur what the cases test. The process id keeps parallel runs apart.
        m_root = fs::canonical(fs::temp_directory_path()) / ("vimlo-scope-test-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "videos/Vimlo/deep/er");
        fs::create_directories(m_root / "outside");
        fs::create_directories(m_root / "flat/sub");
        fs::create_directories(m_root / "tmp");
        for (auto const* name : { "videos/Vimlo/rec.mp4", "videos/Vimlo/deep/er/thumb.png", "outside/secret.mp4", "flat/a.png",
                 "flat/sub/b.png", "tmp/vimlo-region.bmp", "tmp/vimlo-region.png", "tmp/vimlo-shot.png", "tmp/vimlo-other.txt",
                 "tmp/other.png" })
            std::ofstream(m_root / name) << "x";
        // The links cross the edge in both directions: a file and a folder link lead out of the
        // allowed tree, and one file link leads in from outside.
        fs::create_symlink(m_root / "outside/secret.mp4", m_root / "videos/Vimlo/link-out.mp4");
        fs::create_symlink(m_root / "videos/Vimlo/rec.mp4", m_root / "outside/link-in.mp4");
        fs::create_directory_symlink(m_root / "outside", m_root / "videos/Vimlo/dir-out");

        // `**` reaches files at any depth. Of the two patterns for `tmp`, the first lets
        // `vimlo-region.bmp` in, while the second takes names that start with `vimlo` and end in
        // `.png`, so `vimlo-other.txt` matches neither.
        m_scope.allow_pattern((m_root / "videos/Vimlo/**").string());
        m_scope.allow_pattern((m_root / "tmp/vimlo-region.*").string());
        m_scope.allow_pattern((m_root / "tmp/vimlo*.png").string());
        m_scope.allow_directory(m_root / "flat", false);
    }
    // `remove_all` removes the links themselves and does not follow them.
    void TearDown() override { fs::remove_all(m_root); }

    fs::path m_root;
    FileScope m_scope;
};

struct ScopeCase {
    char const* name;
    char const* relative;
    bool loads;
};

class FileScopeCases : public FileScopeTest, public testing::WithParamInterface<ScopeCase> { };

TEST_P(FileScopeCases, LoadsOnlyCanonicalPathsInside)
{
    auto const& c = GetParam();
    // Joined as text, so dots and doubled slashes reach `resolve` exactly as the case spells them.
    std::string const requested = m_root.string() + "/" + c.relative;
    EXPECT_EQ(!m_scope.resolve(requested).empty(), c.loads) << requested;
}

// `videos/Vimlo/../../outside/secret.mp4` starts inside but ends in `outside`, so it is refused,
// while `outside/link-in.mp4` leads to `rec.mp4` inside and loads. The allowed folder itself and a
// missing file give an empty result too.
INSTANTIATE_TEST_SUITE_P(Paths, FileScopeCases,
    testing::Values(
        ScopeCase { "file_in_recursive_pattern", "videos/Vimlo/rec.mp4", true },
        ScopeCase { "file_at_depth", "videos/Vimlo/deep/er/thumb.png", true },
        ScopeCase { "file_outside", "outside/secret.mp4", false },
        ScopeCase { "dot_dot_out", "videos/Vimlo/../../outside/secret.mp4", false },
        ScopeCase { "dot_dot_back_in", "outside/../videos/Vimlo/rec.mp4", true },
        ScopeCase { "doubled_slashes", "videos//Vimlo///rec.mp4", true },
        ScopeCase { "symlink_leading_out", "videos/Vimlo/link-out.mp4", false },
        ScopeCase { "symlinked_folder_leading_out", "videos/Vimlo/dir-out/secret.mp4", false },
        ScopeCase { "symlink_from_outside_to_inside", "outside/link-in.mp4", true },
        ScopeCase { "folder_itself", "videos/Vimlo", false },
        ScopeCase { "missing_file", "videos/Vimlo/none.mp4", false },
        ScopeCase { "non_recursive_folder_child", "flat/a.png", true },
        ScopeCase { "non_recursive_folder_grandchild", "flat/sub/b.png", false },
        ScopeCase { "region_still_bitmap", "tmp/vimlo-region.bmp", true },
        ScopeCase { "region_still_png", "tmp/vimlo-region.png", true },
        ScopeCase { "any_vimlo_png", "tmp/vimlo-shot.png", true },
        ScopeCase { "vimlo_text_file", "tmp/vimlo-other.txt", false },
        ScopeCase { "other_png", "tmp/other.png", false }),
    [](auto const& info) { return std::string(info.param.name); });

TEST_F(FileScopeTest, RefusesRelativePaths)
{
    // The same path loads in the table cases with the root in front of it, so what is refused here
    // is its being relative.
    EXPECT_TRUE(m_scope.resolve("videos/Vimlo/rec.mp4").empty());
}

TEST_F(FileScopeTest, FolderAllowedAtRunTimeAddsItsTree)
{
    // Asked before and after the folder is allowed, so the change in the answer is due to that
    // call alone.
    EXPECT_TRUE(m_scope.resolve(m_root / "outside/secret.mp4").empty());
    EXPECT_TRUE(m_scope.allow_directory(m_root / "outside", true));
    EXPECT_FALSE(m_scope.resolve(m_root / "outside/secret.mp4").empty());
    // Allowing a folder that does not exist is reported as false.
    EXPECT_FALSE(m_scope.allow_directory(m_root / "no-such-folder", true));
}

} // namespace
} // namespace vimlo::shell
