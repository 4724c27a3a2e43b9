/*
 * Compares the text answer_text builds, byte for byte, with the expected JSON: an object with one
 * member, `ok` on success or `err` on failure, around the value. The values are ordered_json, so
 * members must come out in the order they were put in, not sorted.
 */
#include "lib/answer_text.h"

#include "lib/records.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

struct AnswerCase {
    char const* what;
    bool success;
    nlohmann::ordered_json value;
    std::string bytes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the description in place
// of the struct's raw bytes.
void PrintTo(AnswerCase const& answer, std::ostream* out)
{
    *out << answer.what;
}

class AnswerText : public testing::TestWithParam<AnswerCase> { };

TEST_P(AnswerText, IsTheBytesThePageReceives)
{
    EXPECT_EQ(answer_text(GetParam().success, GetParam().value), GetParam().bytes);
}

nlohmann::ordered_json media_info()
{
    return serialize_media_info(MediaInfo { "/home/u/Videos/Vimlo/vimlo-a.mp4", 1500, 1920, 1080, 52344 });
}

nlohmann::ordered_json monitor()
{
    return nlohmann::ordered_json { { "id", "0" }, { "name", "DP-1" }, { "width", 1920 }, { "height", 1080 },
        { "x", 0 }, { "y", 0 }, { "isPrimary", true } };
}

// The byte 0xff can't occur in UTF-8, and nlohmann's dump throws on it by default, so the last row
// needs a replacing error handler. Korean letters stay unescaped.
INSTANTIATE_TEST_SUITE_P(Answers, AnswerText,
    testing::Values(
        AnswerCase { "record keeps its member order", true, media_info(),
            R"({"ok":{"path":"/home/u/Videos/Vimlo/vimlo-a.mp4","durationMs":1500,"width":1920,"height":1080,"sizeBytes":52344}})" },
        AnswerCase { "array of records", true, nlohmann::ordered_json::array({ monitor() }),
            R"({"ok":[{"id":"0","name":"DP-1","width":1920,"height":1080,"x":0,"y":0,"isPrimary":true}]})" },
        AnswerCase { "no result", true, nullptr, R"({"ok":null})" },
        AnswerCase { "integral float keeps its point", true, 100.0, R"({"ok":100.0})" },
        AnswerCase { "large float", true, 1e21, R"({"ok":1e21})" },
        AnswerCase { "error text", false, "Not recording", R"({"err":"Not recording"})" },
        AnswerCase { "escapes only what JSON needs", false, "a \"b\"\n\t\x01 녹화", "{\"err\":\"a \\\"b\\\"\\n\\t\\u0001 녹화\"}" },
        AnswerCase { "bytes that are not UTF-8 become U+FFFD", true, "vimlo-\xff.mp4", "{\"ok\":\"vimlo-\uFFFD.mp4\"}" }),
    [](auto const& info) {
        // Test names can't hold blanks or punctuation, so `no result` becomes `no_result`.
        // Descriptions that differ just in such characters would clash.
        std::string name = info.param.what;
        for (auto& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

} // namespace
} // namespace vimlo
