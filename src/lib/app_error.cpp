/*
 * Produces the texts of the error value: fixed ones for four kinds, the stored detail for Message
 * and Io. An Io text is formatted when the error is made, so it does not depend on a later errno.
 */
#include "lib/app_error.h"

#include <cstring>
#include <fmt/format.h>

namespace vimlo {

AppError AppError::io(int errno_code)
{
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling the buffer.
    char const* message = strerror_r(errno_code, buffer, sizeof buffer);
    // The message may point into the local buffer, so it is copied into the string before
    // returning.
    return AppError(Kind::Io, fmt::format("{} (os error {})", message, errno_code));
}

std::string AppError::text() const
{
    switch (m_kind) {
    case Kind::FfmpegNotFound:
        return "ffmpeg를 찾을 수 없습니다. ffmpeg 패키지를 설치하거나 실행 파일 옆에 두세요.";
    case Kind::NotRecording:
        return "녹화가 진행 중이 아닙니다.";
    case Kind::AlreadyRecording:
        return "이미 녹화 중입니다.";
    case Kind::NoSource:
        return "녹화 소스가 지정되지 않았습니다.";
    case Kind::Message:
    case Kind::Io:
        return m_detail;
    }
    return m_detail;
}

nlohmann::json serialize_app_error(AppError const& error)
{
    return nlohmann::json(error.text());
}

} // namespace vimlo
