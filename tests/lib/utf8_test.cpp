#include "lib/utf8.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

struct Utf8Case {
    char const* what;
    std::string input;
    bool valid;
    std::string lossy;
};

class Utf8 : public testing::TestWithParam<Utf8Case> { };

TEST_P(Utf8, ValidatesAndReplacesIllFormedParts)
{
    EXPECT_EQ(is_valid_utf8(GetParam().input), GetParam().valid);
    EXPECT_EQ(utf8_lossy(GetParam().input), GetParam().lossy);
}

INSTANTIATE_TEST_SUITE_P(Texts, Utf8,
    testing::Values(
        Utf8Case { "ascii", "vimlo-a.mp4", true, "vimlo-a.mp4" },
        Utf8Case { "hangul", "녹화.mp4", true, "녹화.mp4" },
        Utf8Case { "four bytes", "\xF0\x9F\x8E\xA5", true, "\xF0\x9F\x8E\xA5" },
        Utf8Case { "lone continuation", "a\x80z", false, "a\uFFFDz" },
        Utf8Case { "truncated three bytes is one part", "a\xE2\x82z", false, "a\uFFFDz" },
        Utf8Case { "overlong two bytes", "\xC0\xAF", false, "\uFFFD\uFFFD" },
        Utf8Case { "surrogate", "\xED\xA0\x80", false, "\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "beyond U+10FFFF", "\xF4\x90\x80\x80", false, "\uFFFD\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "cut at the end", "ok\xF0\x9F\x8E", false, "ok\uFFFD" }),
    [](auto const& info) {
        std::string name = info.param.what;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace vimlo
