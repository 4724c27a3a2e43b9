// The windows of the definition against the page they show.
#include "shell/definition.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace vimlo::shell {
namespace {

WindowDefinition const* find_window(AppDefinition const& definition, std::string const& label)
{
    for (auto const& window : definition.windows) {
        if (window.label == label)
            return &window;
    }
    return nullptr;
}

TEST(WindowDefinitions, MainShowsThePagesDefaultBaseColourWhereNothingCompositesAndTheOutlineNothing)
{
    std::ifstream in(VIMLO_SOURCE_DIR "/ui/src/styles/themes.css");
    std::string const css { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    // The first rule is the default theme, the look of a document without a theme attribute.
    std::smatch base;
    ASSERT_TRUE(std::regex_search(css, base, std::regex(R"(:root,\s*:root\[data-theme="indigo"\]\s*\{[^}]*--bg-base:\s*(\d+)\s+(\d+)\s+(\d+);)")));

    auto const definition = build_app_definition();
    auto const* main = find_window(definition, "main");
    auto const* outline = find_window(definition, "regionframe");
    ASSERT_TRUE(main && outline);
    ASSERT_TRUE(main->uncomposited_background);
    EXPECT_EQ(main->uncomposited_background->red, std::stoi(base[1]));
    EXPECT_EQ(main->uncomposited_background->green, std::stoi(base[2]));
    EXPECT_EQ(main->uncomposited_background->blue, std::stoi(base[3]));
    // The outline window stays transparent: only the band its page draws is shown of it.
    EXPECT_FALSE(outline->uncomposited_background);
}

} // namespace
} // namespace vimlo::shell
