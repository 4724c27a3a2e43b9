#include "ffmpeg/join.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/quiet_run.h"
#include "platform/process.h"

namespace vimlo {

bool is_usable_output(std::filesystem::path const& path)
{
    std::error_code error;
    auto const size = std::filesystem::file_size(path, error);
    return !error && size > 1024;
}

std::string concat_list_text(std::vector<std::filesystem::path> const& segments)
{
    // The path's own bytes: a backslash is a character of a name here, not a separator, and
    // a name that is not UTF-8 must still name the same file.
    std::string text;
    for (auto const& segment : segments) {
        text += "file '";
        for (char c : segment.native()) {
            if (c == '\'')
                text += "'\\''";
            else
                text += c;
        }
        text += "'\n";
    }
    return text;
}

Result<void> concat_segments(std::vector<std::filesystem::path> const& segments, std::filesystem::path const& output)
{
    auto list = output;
    list.replace_extension("concat.txt");
    VIMLO_TRY(platform::write_file(list, concat_list_text(segments)));
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args({ "-y", "-hide_banner", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", list.string(), "-c",
        "copy", output.string() });
    auto const status = VIMLO_TRY(run_quietly(std::move(command)));
    std::error_code ignored;
    std::filesystem::remove(list, ignored);
    if (!status.success())
        return AppError::message("세그먼트 합치기에 실패했습니다.");
    return {};
}

Result<void> faststart_remux(std::filesystem::path const& input, std::filesystem::path const& output)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args({ "-y", "-hide_banner", "-loglevel", "error", "-i", input.string(), "-c", "copy", "-movflags",
        "+faststart", output.string() });
    auto const status = VIMLO_TRY(run_quietly(std::move(command)));
    if (status.success() && is_usable_output(output))
        return {};
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return AppError::message("faststart remux failed");
}

} // namespace vimlo
