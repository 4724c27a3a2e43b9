#include "export/export_paths.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

namespace fs = std::filesystem;

struct OwnFileCase {
    char const* name;
    char const* output;
    char const* role;
    char const* expected_prefix; // then six letters or digits
    char const* expected_suffix;
};

class OwnFiles : public testing::TestWithParam<OwnFileCase> { };

// Hidden, named for the output they serve and for what they are, so that a file left by a
// killed back end can be neither taken for the output nor listed as a recording.
TEST_P(OwnFiles, AreHiddenAndNamedForTheOutputAndTheirRole)
{
    test::TempDir folder;
    auto const& c = GetParam();
    auto const output = folder.path() / c.output;
    auto made = std::string(c.role) == "partial" ? partial_output(output) : own_file_beside(output, c.role);
    ASSERT_TRUE(made.is_ok()) << made.error().text();
    auto const name = made.value().path().filename().string();
    EXPECT_EQ(made.value().path().parent_path(), folder.path());
    EXPECT_TRUE(name.starts_with(c.expected_prefix)) << name;
    EXPECT_TRUE(name.ends_with(c.expected_suffix)) << name;
    EXPECT_EQ(name.size(), std::string(c.expected_prefix).size() + 6 + std::string(c.expected_suffix).size()) << name;
    EXPECT_FALSE(fs::exists(output));
}

INSTANTIATE_TEST_SUITE_P(Names, OwnFiles,
    testing::Values(OwnFileCase { "intermediate", "clip-export.gif", "processed.mp4", ".clip-export.", ".processed.mp4" },
        OwnFileCase { "palette", "clip-export.gif", "palette.png", ".clip-export.", ".palette.png" },
        OwnFileCase { "partial_output_keeps_the_extension", "clip-export.webm", "partial", ".clip-export.", ".partial.webm" },
        OwnFileCase { "output_without_extension", "clip", "partial", ".clip.", ".partial" },
        // 50 three-byte characters: the name keeps 40 of them, whole.
        OwnFileCase { "long_name_cut_between_characters",
            "녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화.mp4", "ring.png",
            ".녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화녹화.", ".ring.png" }),
    [](auto const& info) { return std::string(info.param.name); });

} // namespace
} // namespace vimlo
