#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <system_error>

namespace vimlo {

// The one error value of every fallible command. The page receives only text();
// the six variants and their texts are part of the wire contract.
class AppError {
public:
    enum class Kind {
        FfmpegNotFound,
        NotRecording,
        AlreadyRecording,
        NoSource,
        Message,
        Io,
    };

    static AppError ffmpeg_not_found() { return AppError(Kind::FfmpegNotFound, {}); }
    static AppError not_recording() { return AppError(Kind::NotRecording, {}); }
    static AppError already_recording() { return AppError(Kind::AlreadyRecording, {}); }
    static AppError no_source() { return AppError(Kind::NoSource, {}); }
    static AppError message(std::string text) { return AppError(Kind::Message, std::move(text)); }

    // An operating-system error: "{system message} (os error {code})".
    static AppError io(int errno_code);
    static AppError io(std::errc error) { return io(static_cast<int>(error)); }
    // An I/O error that carries no system code; the description is the whole text.
    static AppError io_description(std::string description) { return AppError(Kind::Io, std::move(description)); }

    Kind kind() const { return m_kind; }
    std::string text() const;

    bool operator==(AppError const&) const = default;

private:
    AppError(Kind kind, std::string detail)
        : m_kind(kind)
        , m_detail(std::move(detail))
    {
    }

    Kind m_kind;
    std::string m_detail; // the Message text or the Io text; empty for the fixed variants
};

// The failure value of an answer: the error's text as a JSON string.
nlohmann::json serialize_app_error(AppError const&);

} // namespace vimlo
