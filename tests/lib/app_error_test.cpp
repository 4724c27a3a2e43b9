/*
 * Pins the exact texts AppError gives, for its fixed variants, for errno values and in JSON form.
 */
#include "lib/app_error.h"

#include <cerrno>
#include <gtest/gtest.h>

using vimlo::AppError;

TEST(AppError, FixedVariantsKeepTheirTexts)
{
    EXPECT_EQ(AppError::not_recording().text(), "녹화가 진행 중이 아닙니다.");
    EXPECT_EQ(AppError::already_recording().text(), "이미 녹화 중입니다.");
    EXPECT_EQ(AppError::no_source().text(), "녹화 소스가 지정되지 않았습니다.");
    EXPECT_EQ(AppError::ffmpeg_not_found().text(),
        "ffmpeg를 찾을 수 없습니다. ffmpeg 패키지를 설치하거나 실행 파일 옆에 두세요.");
}

TEST(AppError, NotRecordingKeepsThePhraseThePageLooksFor)
{
    EXPECT_NE(AppError::not_recording().text().find("진행 중이 아닙니다"), std::string::npos);
}

TEST(AppError, IoCarriesTheSystemMessageAndCode)
{
    // The system's message is followed by the errno number, so ENOENT, 2 on Linux, ends in `(os
    // error 2)`.
    EXPECT_EQ(AppError::io(ENOENT).text(), "No such file or directory (os error 2)");
    EXPECT_EQ(AppError::io(EACCES).text(), "Permission denied (os error 13)");
}

TEST(AppError, SerializesAsAJsonStringWithEscapes)
{
    auto error = AppError::message("ffmpeg 처리 실패: \"a\\b\"");
    // The indent works out as -1, nlohmann's compact form; the last `false` leaves Korean letters
    // unescaped.
    EXPECT_EQ(vimlo::serialize_app_error(error).dump(false ? 0 : -1, ' ', false),
        R"("ffmpeg 처리 실패: \"a\\b\"")");
}
