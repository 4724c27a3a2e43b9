/*
 * Checks that window text given as UTF-8 or Latin-1 bytes comes out as valid UTF-8, with U+FFFD
 * (EF BF BD) for what cannot be decoded.
 */
#include "platform/x11/window_text.h"

#include <gtest/gtest.h>

using namespace vimlo::platform;

namespace {

struct Case {
    char const* name;
    std::string bytes;
    TextEncoding encoding;
    std::string expected;
};

class WindowText : public ::testing::TestWithParam<Case> { };

TEST_P(WindowText, BecomesValidUtf8)
{
    auto const& c = GetParam();
    auto const* data = reinterpret_cast<std::uint8_t const*>(c.bytes.data());
    EXPECT_EQ(window_text_to_utf8(std::span(data, c.bytes.size()), c.encoding), c.expected);
}

// The surrogate ED A0 80 gives three replacements, one for each byte, while the cut sequence E2 82
// gives a single one for both.
INSTANTIATE_TEST_SUITE_P(Cases, WindowText,
    ::testing::Values(
        Case { "utf8_kept", "편집기 — a.txt", TextEncoding::Utf8, "편집기 — a.txt" },
        Case { "stray_continuation", "a\x80z", TextEncoding::Utf8, "a\xEF\xBF\xBDz" },
        Case { "surrogate_refused", "\xED\xA0\x80!", TextEncoding::Utf8, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!" },
        Case { "cut_sequence_at_end", "ok\xE2\x82", TextEncoding::Utf8, "ok\xEF\xBF\xBD" },
        Case { "latin1_widened", "caf\xE9", TextEncoding::Latin1, "caf\xC3\xA9" },
        Case { "ends_at_nul", std::string("one\0two", 7), TextEncoding::Utf8, "one" }),
    [](auto const& info) { return std::string(info.param.name); });

}
