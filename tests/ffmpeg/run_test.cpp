/*
 * Shell scripts named ffmpeg take the program's place here, so that exit codes, error text and
 * progress lines can be chosen freely. run_ffmpeg is checked for how it turns an exit and standard
 * error into a result. run_ffmpeg_with_progress is checked for the fractions it hands to a
 * callback while the child writes. ExportProgress carries the state between runs: the callback,
 * the duration, the number of passes, the current pass and the last fraction handed on. A run
 * moves the pass on by one even when it fails or can't start. report_progress, which holds back
 * small steps, is also tested by itself.
 */
#include "ffmpeg/run.h"

#include "support/fake_program.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace vimlo {
namespace {

// A stand-in for ffmpeg that writes `stderr_text` (printf escapes) to standard error and
// exits with `exit_code`.
platform::Command failing_ffmpeg(test::TempDir const& folder, std::string const& stderr_text, int exit_code)
{
    // The text goes through a file and cat, so the shell does not interpret quotes or bytes such
    // as 0xFF. The stream is a temporary that closes at the end of this statement, so the file is
    // complete before the script runs.
    std::ofstream(folder.path() / "stderr.txt", std::ios::binary) << stderr_text;
    auto const script = test::write_script(folder.path(), "ffmpeg",
        "cat \"$(dirname \"$0\")/stderr.txt\" >&2\nexit " + std::to_string(exit_code));
    return platform::Command(script);
}

struct FailureCase {
    char const* what;
    std::string stderr_text;
    int exit_code;
    std::optional<std::string> message; // none: success
};

class RunFfmpeg : public testing::TestWithParam<FailureCase> { };

TEST_P(RunFfmpeg, FailsWithTheLastLineOfStandardError)
{
    test::TempDir folder;
    auto result = run_ffmpeg(failing_ffmpeg(folder, GetParam().stderr_text, GetParam().exit_code));
    if (!GetParam().message) {
        EXPECT_TRUE(result.is_ok());
        return;
    }
    // A failed check ends the test here, before error() is asked of a result that holds none.
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().kind(), AppError::Kind::Message);
    EXPECT_EQ(result.error().text(), *GetParam().message);
}

// One final line end is dropped before the last line is taken. "error text\n\n" therefore ends in
// an empty line and gives an empty detail, while no text at all gives the message for an unknown
// error. In "\xff byte" the blank also ends the hex escape; without it the b would be read as a
// further digit.
INSTANTIATE_TEST_SUITE_P(Exits, RunFfmpeg,
    testing::Values(FailureCase { "zero exit is success", "noise\n", 0, std::nullopt },
        FailureCase { "last line before the final line end", "first\nInvalid argument\n", 1,
            "ffmpeg 처리 실패: Invalid argument" },
        FailureCase { "last line without a line end", "first\nno end", 1, "ffmpeg 처리 실패: no end" },
        FailureCase { "crlf is removed", "first\r\nWindows line\r\n", 254, "ffmpeg 처리 실패: Windows line" },
        FailureCase { "empty text is unknown", "", 1, "ffmpeg 처리 실패: 알 수 없는 오류" },
        FailureCase { "blank last line gives an empty detail", "error text\n\n", 1, "ffmpeg 처리 실패: " },
        FailureCase { "invalid utf8 is replaced", "bad \xff byte\n", 1, "ffmpeg 처리 실패: bad \uFFFD byte" }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(RunFfmpegStart, AMissingProgramIsFfmpegNotFoundAndAnUnrunnableOneIsIo)
{
    test::TempDir folder;
    auto missing = run_ffmpeg(platform::Command(folder.path() / "ffmpeg"));
    ASSERT_TRUE(missing.is_error());
    EXPECT_EQ(missing.error(), AppError::ffmpeg_not_found());

    // The file is created without execute permission, so starting it fails with EACCES rather than
    // as a missing program.
    std::ofstream(folder.path() / "plain") << "not a program";
    auto unrunnable = run_ffmpeg(platform::Command(folder.path() / "plain"));
    ASSERT_TRUE(unrunnable.is_error());
    EXPECT_EQ(unrunnable.error().kind(), AppError::Kind::Io);
    EXPECT_EQ(unrunnable.error().text(), AppError::io(EACCES).text());
}

struct ProgressCase {
    char const* what;
    std::string stdout_text; // what the child writes on its progress pipe (printf escapes)
    // Counts from zero, so 1 is the second pass. The overall fraction is (pass + time / duration)
    // / passes: 5 of 10 seconds in pass 1 of 3 gives 1.5 / 3 = 0.5, and the end of that pass gives
    // 2 / 3.
    float pass;
    float passes;
    // In seconds, while the child's out_time_us values are in microseconds.
    double duration;
    int exit_code;
    std::vector<float> reported;
};

class Progress : public testing::TestWithParam<ProgressCase> { };

TEST_P(Progress, ReportsTheOverallFractionOfThePass)
{
    test::TempDir folder;
    std::ofstream(folder.path() / "progress.txt", std::ios::binary) << GetParam().stdout_text;
    // The child refuses to run unless the progress arguments come last.
    auto const script = test::write_script(folder.path(), "ffmpeg",
        "case \"$*\" in *' -progress pipe:1 -nostats') ;; *) echo 'bad arguments' >&2; exit 9 ;; esac\n"
        "cat \"$(dirname \"$0\")/progress.txt\"\n"
        "echo 'done with it' >&2\n"
        "exit " + std::to_string(GetParam().exit_code));
    std::vector<float> reported;
    // The final -1 says that nothing has been handed on yet, so a first fraction of 0 would still
    // count as a move.
    ExportProgress progress { [&](float f) { reported.push_back(f); }, GetParam().duration, GetParam().passes,
        GetParam().pass, -1 };
    platform::Command command(script);
    command.args({ "-i", "in put.mp4", "out.mp4" });
    auto result = run_ffmpeg_with_progress(progress, std::move(command));
    EXPECT_EQ(result.is_ok(), GetParam().exit_code == 0);
    if (GetParam().exit_code != 0) {
        EXPECT_EQ(result.error().text(), "ffmpeg 처리 실패: done with it");
    }
    EXPECT_EQ(progress.pass, GetParam().pass + 1);
    // The sizes must match before the loop uses one index for both lists.
    ASSERT_EQ(reported.size(), GetParam().reported.size());
    for (std::size_t i = 0; i < reported.size(); ++i)
        EXPECT_NEAR(reported[i], GetParam().reported[i], 1e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Lines, Progress,
    testing::Values(
        ProgressCase { "second of three passes halfway", "out_time_us=5000000\n", 1, 3, 10, 0,
            { 0.5f, 2.0f / 3 } },
        ProgressCase { "unparsable values are ignored",
            "out_time_us=N/A\nout_time_us=-5\nout_time_us=\nout_time_us=1.5\nout_time_us=+-1\nout_time_us=99999999999999999999\n",
            0, 1, 10, 0, { 1 } },
        ProgressCase { "every value is ignored without a duration", "out_time_us=5000000\n", 0, 2, 0, 0, { 0.5f } },
        ProgressCase { "crlf, blanks and a plus sign", "  out_time_us= +2500000 \r\n", 0, 1, 10, 0, { 0.25f, 1 } },
        ProgressCase { "time beyond the duration counts as the whole pass", "out_time_us=50000000\n", 0, 2, 10, 0,
            { 0.5f } },
        ProgressCase { "the last pass hands on 1 twice", "out_time_us=9000000\nprogress=end\n", 1, 2, 10, 0,
            { 0.95f, 1, 1 } },
        ProgressCase { "small steps are throttled", "out_time_us=3000000\nout_time_us=3030000\nout_time_us=3050000\n",
            0, 1, 10, 0, { 0.30f, 0.305f, 1 } },
        ProgressCase { "a failing run still ends its pass", "out_time_us=1000000\n", 0, 2, 10, 1, { 0.05f, 0.5f } },
        ProgressCase { "reading stops at a line that is not utf8", "out_time_us=1000000\n\xff\nout_time_us=5000000\n",
            0, 1, 10, 0, { 0.1f, 1 } },
        ProgressCase { "other lines are ignored", "frame=10\nprogress=continue\nout_time_us\n", 0, 1, 10, 0, { 1 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

TEST(ProgressStart, AChildThatCannotStartStillAdvancesThePass)
{
    test::TempDir folder;
    std::vector<float> reported;
    ExportProgress progress { [&](float f) { reported.push_back(f); }, 10, 2, 0, -1 };
    auto result = run_ffmpeg_with_progress(progress, platform::Command(folder.path() / "ffmpeg"));
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error(), AppError::ffmpeg_not_found());
    EXPECT_EQ(progress.pass, 1);
    // The end of the first of two passes, (0 + 1) / 2, is reported although no child ran.
    EXPECT_EQ(reported, std::vector<float> { 0.5f });
}

TEST(ProgressStart, AChildThatFloodsStandardErrorDoesNotStallTheRun)
{
    test::TempDir folder;
    // Five million bytes are far more than a pipe holds, and they come before any progress line. A
    // runner that read standard output to its end first would leave the child blocked here. The
    // bare echo ends the long line, so the real error stands on a line of its own.
    auto const script = test::write_script(folder.path(), "ffmpeg",
        "head -c 5000000 /dev/zero | tr '\\0' 'x' >&2\n"
        "echo >&2\necho 'the real error' >&2\n"
        "echo out_time_us=5000000\necho progress=end\nexit 1");
    std::vector<float> reported;
    ExportProgress progress { [&](float f) { reported.push_back(f); }, 10, 1, 0, -1 };
    auto result = run_ffmpeg_with_progress(progress, platform::Command(script));
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "ffmpeg 처리 실패: the real error");
    EXPECT_EQ(reported, (std::vector<float> { 0.5f, 1, 1 }));
}

TEST(ProgressStart, StandardErrorThatIsNotUtf8GivesTheUnknownError)
{
    test::TempDir folder;
    // printf turns \377 into the byte 0xFF. Here such text is dropped whole and gives the unknown
    // error, whereas run_ffmpeg replaces the byte and keeps the line.
    auto const script = test::write_script(folder.path(), "ffmpeg", "printf 'bad \\377\\n' >&2\nexit 1");
    // The null callback shows that a run needs no listener.
    ExportProgress progress { nullptr, 10, 1, 0, -1 };
    auto result = run_ffmpeg_with_progress(progress, platform::Command(script));
    ASSERT_TRUE(result.is_error());
    EXPECT_EQ(result.error().text(), "ffmpeg 처리 실패: 알 수 없는 오류");
}

struct ThrottleCase {
    char const* what;
    float last;
    float fraction;
    // nullopt means that the callback was not called.
    std::optional<float> handed_on;
};

class ReportProgress : public testing::TestWithParam<ThrottleCase> { };

TEST_P(ReportProgress, HandsOnOnlyMovesOfAtLeastTheStepOrTheEnd)
{
    std::optional<float> handed_on;
    ExportProgress progress { [&](float f) { handed_on = f; }, 10, 1, 0, GetParam().last };
    report_progress(progress, GetParam().fraction);
    EXPECT_EQ(handed_on, GetParam().handed_on);
    // last takes the clamped value that was handed on, and stays as it was when the step is held
    // back.
    EXPECT_EQ(progress.last, handed_on.value_or(GetParam().last));
}

// A 1 passes even after a 1, so the end is not lost to the step rule. 1.7 becomes 1 and -2 becomes
// 0; the latter also shows that a move backwards, from 0.5 to 0, is handed on.
INSTANTIATE_TEST_SUITE_P(Fractions, ReportProgress,
    testing::Values(ThrottleCase { "first report", -1, 0, 0.0f }, ThrottleCase { "below the step", 0.30f, 0.303f, std::nullopt },
        ThrottleCase { "above the step", 0.30f, 0.305f, 0.305f }, ThrottleCase { "one again", 1, 1, 1.0f },
        ThrottleCase { "clamped above", 0.5f, 1.7f, 1.0f }, ThrottleCase { "clamped below", 0.5f, -2, 0.0f }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

} // namespace
} // namespace vimlo
