#include "library/recording_path.h"

#include <filesystem>
#include <fmt/format.h>

namespace vimlo {

namespace fs = std::filesystem;

bool has_recording_name(std::string const& path)
{
    auto const name = fs::path(path).filename().string();
    if (name.size() <= 4)
        return false;
    auto const extension = name.substr(name.size() - 4);
    return extension[0] == '.' && (extension[1] | 0x20) == 'm' && (extension[2] | 0x20) == 'p' && extension[3] == '4';
}

bool is_regular_file(std::string const& path)
{
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<AppError> refuse_unless_recording(std::string const& path)
{
    std::error_code error;
    auto const type = fs::status(path, error).type();
    bool const there = type != fs::file_type::not_found && type != fs::file_type::none;
    if (fs::path(path).is_absolute() && has_recording_name(path) && (!there || type == fs::file_type::regular))
        return std::nullopt;
    return AppError::message(fmt::format("녹화 파일이 아닙니다: {}", path));
}

} // namespace vimlo
