#include "export/export_target.h"

#include "export/export_paths.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fmt/format.h>
#include <string_view>

namespace vimlo {

namespace fs = std::filesystem;

bool has_video_extension(std::string const& path)
{
    static constexpr std::array<std::string_view, 8> video_extensions { ".mp4", ".m4v", ".mov", ".mkv", ".avi", ".webm", ".gif", ".wmv" };
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : static_cast<char>(c); });
    return std::find(video_extensions.begin(), video_extensions.end(), extension) != video_extensions.end();
}

std::optional<AppError> refuse_export_target(std::string const& out_path)
{
    auto bad_place = [&] { return AppError::message(fmt::format("내보낼 위치가 올바르지 않습니다: {}", out_path)); };
    if (!fs::path(out_path).is_absolute() || !fs::path(out_path).has_filename())
        return bad_place();
    std::error_code error;
    auto const type = fs::symlink_status(out_path, error).type();
    if (type == fs::file_type::not_found)
        return std::nullopt;
    if (type != fs::file_type::regular)
        return bad_place(); // a folder, a link, a device, or an entry that cannot be looked at
    if (!has_video_extension(out_path))
        return AppError::message(fmt::format("동영상이나 GIF가 아닌 파일은 덮어쓸 수 없습니다: {}", out_path));
    return std::nullopt;
}

std::optional<AppError> refuse_export_source(std::string const& input, std::string const& out_path)
{
    std::error_code error;
    if (fs::status(input, error).type() != fs::file_type::regular)
        return AppError::message(fmt::format("원본이 일반 파일이 아닙니다: {}", input));
    for (auto const& read : { fs::path(input), webcam_side_path(input) }) {
        if (fs::equivalent(read, out_path, error))
            return AppError::message(fmt::format("원본 파일 위에는 내보낼 수 없습니다: {}", out_path));
    }
    return std::nullopt;
}

std::optional<AppError> refuse_webcam_side_file(std::string const& input)
{
    auto const side = webcam_side_path(input);
    std::error_code error;
    switch (fs::status(side, error).type()) {
    case fs::file_type::directory:
    case fs::file_type::fifo:
    case fs::file_type::socket:
    case fs::file_type::block:
    case fs::file_type::character:
        return AppError::message(fmt::format("원본이 일반 파일이 아닙니다: {}", side.string()));
    default:
        return std::nullopt; // a regular file, or none that can be read (the export goes on without the bubble)
    }
}

} // namespace vimlo
