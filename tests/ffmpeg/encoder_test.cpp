#include "ffmpeg/encoder.h"

#include "support/fake_program.h"

#include <gtest/gtest.h>

#include <set>

namespace vimlo {
namespace {

struct ChoiceCase {
    char const* what;
    std::string listing;
    std::set<std::string> working;
    std::string chosen;
};

class EncoderChoice : public testing::TestWithParam<ChoiceCase> { };

TEST_P(EncoderChoice, TakesTheFirstNamedHardwareEncoderThatWorks)
{
    // Takes the place of the real probe: an encoder works exactly when the case lists it in its
    // working set.
    auto const works = [&](std::string const& name) { return GetParam().working.contains(name); };
    EXPECT_EQ(choose_h264_encoder(GetParam().listing, works), GetParam().chosen);
}

// Preference does not follow the listing: qsv is listed first in the first case, yet nvenc wins.
// An encoder must be both named and working, so amf is passed over in the last case. libx264 is
// the fallback even where it is neither listed nor in the working set.
INSTANTIATE_TEST_SUITE_P(Listings, EncoderChoice,
    testing::Values(
        ChoiceCase { "nvenc before qsv", " V....D h264_qsv\n V....D h264_nvenc\n", { "h264_qsv", "h264_nvenc" }, "h264_nvenc" },
        ChoiceCase { "named but broken is passed over", " V....D h264_nvenc\n V....D h264_qsv\n", { "h264_qsv" }, "h264_qsv" },
        ChoiceCase { "none works", " V....D h264_nvenc\n V....D h264_amf\n", {}, "libx264" },
        ChoiceCase { "working but not named", " V....D libx264\n", { "h264_amf" }, "libx264" }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

struct ArgsCase {
    char const* encoder;
    std::vector<std::string> args;
};

class QualityArgs : public testing::TestWithParam<ArgsCase> { };

TEST_P(QualityArgs, FollowTheTable)
{
    EXPECT_EQ(encoder_quality_args(GetParam().encoder), GetParam().args);
}

// The last name merely begins with h264_nvenc and gets the libx264 arguments, so names are matched
// whole and unknown ones fall to the software settings.
INSTANTIATE_TEST_SUITE_P(Encoders, QualityArgs,
    testing::Values(ArgsCase { "h264_qsv", { "-global_quality", "21" } },
        ArgsCase { "h264_amf", { "-quality", "balanced", "-rc", "cqp", "-qp_p", "23" } },
        ArgsCase { "h264_nvenc", { "-preset", "p5", "-rc", "vbr", "-cq", "21" } },
        ArgsCase { "libx264", { "-preset", "veryfast", "-crf", "21" } },
        ArgsCase { "h264_nvenc2", { "-preset", "veryfast", "-crf", "21" } }),
    [](auto const& info) { return test::case_name_from(info.param.encoder); });

TEST(H264Encoder, TheChosenEncoderEncodesOnThisMachine)
{
    EXPECT_TRUE(encoder_works(h264_encoder())) << h264_encoder();
    EXPECT_FALSE(encoder_works("h264_no_such_encoder"));
}

} // namespace
} // namespace vimlo
