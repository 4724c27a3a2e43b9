// The region still in a temporary folder shared with other users (mode 1777, as /tmp), where
// another user has put a link under the still's name that leads to a file of the home: through
// the real back end (vimlo-invoke) on the test X server's 1920 by 1080 monitor. The still is
// never written through what stands there, and the page can load it where the answer says.
// Acting as two users needs root (the program or the link is uid 65534's).
#include "shell/definition.h"
#include "shell/file_scope.h"
#include "support/invoke_session.h"
#include "support/media.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "window_modes/bitmap_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

constexpr uid_t nobody = 65534;
std::string const notes = "my notes, kept for years\n";
std::regex const own_named_still(R"(vimlo-region\.[A-Za-z0-9]{6}\.(bmp|png))");

enum class Still { Bitmap, Png };

struct SharedFolderCase {
    char const* name;
    uid_t program_user; // the user the program runs as; the link is the other's
    Still link_at;      // which still's name the link stands under
    int folder_megabytes; // the temporary folder a disk of this size (too small for the bitmap); 0 for a plain folder
    Still answered;
    bool under_own_name; // the name the link holds is refused: the still keeps a name of its own
};

void PrintTo(SharedFolderCase const& c, std::ostream* out) { *out << c.name; }

char const* extension(Still still) { return still == Still::Bitmap ? ".bmp" : ".png"; }

class RegionStillInASharedFolder : public testing::TestWithParam<SharedFolderCase> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs an X server";
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as two users";
        auto const& c = GetParam();
        m_other_user = c.program_user == 0 ? nobody : 0;
        fs::permissions(m_root.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                | fs::perms::others_read | fs::perms::others_exec);
        m_home = m_root.path() / "home";
        fs::create_directories(m_home / "Documents");
        m_notes = m_home / "Documents/notes.txt";
        std::ofstream(m_notes) << notes;
        for (auto const& path : { m_home, m_home / "Documents", m_notes })
            ASSERT_EQ(::chown(path.c_str(), c.program_user, c.program_user), 0);

        m_tmp = m_root.path() / "tmp";
        if (c.folder_megabytes > 0) {
            m_disk = std::make_unique<test::SmallDisk>(m_tmp, c.folder_megabytes);
            if (!m_disk->mounted())
                GTEST_SKIP() << "cannot mount a small disk: " << m_disk->why_not();
        } else {
            fs::create_directories(m_tmp);
        }
        fs::permissions(m_tmp, fs::perms::all | fs::perms::sticky_bit);

        fs::create_symlink(m_notes, m_tmp / (std::string("vimlo-region") + extension(c.link_at)));
        ASSERT_EQ(::lchown((m_tmp / (std::string("vimlo-region") + extension(c.link_at))).c_str(), m_other_user, m_other_user), 0);

        // The page's file-access scope as the shell makes it from the definition.
        for (auto pattern : shell::build_app_definition().scope_patterns) {
            if (pattern.starts_with("$TEMP"))
                pattern.replace(0, 5, m_tmp.string());
            m_scope.allow_pattern(pattern);
        }
    }

    // The still a begin_region_select answered, checked whole; its path.
    fs::path expect_still(nlohmann::json const& answer)
    {
        auto const& c = GetParam();
        EXPECT_TRUE(answer.contains("ok")) << answer.dump();
        if (!answer.contains("ok"))
            return {};
        auto const& shot = answer["ok"];
        EXPECT_EQ(shot["ox"], 0);
        EXPECT_EQ(shot["oy"], 0);
        EXPECT_EQ(shot["width"], 1920);
        EXPECT_EQ(shot["height"], 1080);
        fs::path const img = shot["img"].get<std::string>();

        std::string const now = test::read_bytes(m_notes);
        EXPECT_TRUE(now == notes) << "written through the link: notes.txt holds " << now.size() << " bytes";
        EXPECT_EQ(img.parent_path(), m_tmp);
        std::string const name = img.filename().string();
        if (c.under_own_name) {
            EXPECT_TRUE(std::regex_match(name, own_named_still)) << name;
            EXPECT_TRUE(name.ends_with(extension(c.answered))) << name;
            EXPECT_TRUE(fs::is_symlink(m_tmp / (std::string("vimlo-region") + extension(c.link_at)))) << "another's entry stays";
        } else {
            EXPECT_EQ(name, std::string("vimlo-region") + extension(c.answered));
        }
        struct stat status {};
        EXPECT_EQ(::lstat(img.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode)) << img;
        EXPECT_EQ(status.st_uid, c.program_user);

        std::string const bytes = test::read_bytes(img);
        if (c.answered == Still::Bitmap) {
            EXPECT_EQ(bytes.size(), 54u + 5760u * 1080u);
            auto const header = bitmap_header(1920, 1080);
            EXPECT_EQ(bytes.substr(0, header.size()), std::string(header.begin(), header.end()));
        } else {
            EXPECT_TRUE(bytes.starts_with("\x89PNG\r\n\x1a\n")) << bytes.substr(0, 16);
        }
        EXPECT_FALSE(m_scope.resolve(img).empty()) << "the page may not load " << img;
        return img;
    }

    // The stills in the folder under names of their own.
    std::vector<std::string> own_named_stills() const
    {
        std::vector<std::string> names;
        for (auto const& entry : fs::directory_iterator(m_tmp)) {
            auto const name = entry.path().filename().string();
            if (std::regex_match(name, own_named_still))
                names.push_back(name);
        }
        return names;
    }

    test::TempDir m_root;
    fs::path m_home;
    fs::path m_notes;
    fs::path m_tmp;
    std::unique_ptr<test::SmallDisk> m_disk;
    uid_t m_other_user { 0 };
    shell::FileScope m_scope;
};

TEST_P(RegionStillInASharedFolder, IsNeverWrittenThroughAnothersLinkAndLoadsWhereTheAnswerSays)
{
    auto const& c = GetParam();
    test::InvokeSession session(m_home, { { "TMPDIR", m_tmp.string() } }, c.program_user);

    fs::path const first = expect_still(session.call("begin_region_select"));
    EXPECT_EQ(session.call("finish_region_select"), nlohmann::json({ { "ok", nullptr } }));
    fs::path const second = expect_still(session.call("begin_region_select"));

    // A name held by another for good costs one file of the user's, not one a grab.
    std::vector<std::string> const left = own_named_stills();
    if (c.under_own_name) {
        EXPECT_NE(first, second);
        EXPECT_EQ(left, std::vector<std::string> { second.filename().string() });
    } else {
        EXPECT_TRUE(left.empty()) << left.front();
    }
    EXPECT_EQ(session.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Links, RegionStillInASharedFolder,
    testing::Values(
        SharedFolderCase { "bitmap_replaces_the_link", 0, Still::Bitmap, 0, Still::Bitmap, false },
        SharedFolderCase { "bitmap_keeps_its_own_name_beside_a_link_it_may_not_replace", nobody, Still::Bitmap, 0, Still::Bitmap, true },
        SharedFolderCase { "png_fallback_replaces_the_link", 0, Still::Png, 5, Still::Png, false },
        SharedFolderCase { "png_fallback_keeps_its_own_name_beside_a_link_it_may_not_replace", nobody, Still::Png, 5, Still::Png, true }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
