#include "ffmpeg/join.h"

#include "ffmpeg/locate.h"
#include "ffmpeg/media_input.h"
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

namespace {

bool holds_line_break(std::filesystem::path const& path)
{
    return path.native().find_first_of("\n\r") != std::string::npos;
}

AppError join_failed()
{
    return AppError::message("세그먼트 합치기에 실패했습니다.");
}

} // namespace

std::optional<std::vector<std::filesystem::path>> concat_list_names(std::vector<std::filesystem::path> const& segments,
    std::filesystem::path const& list)
{
    namespace fs = std::filesystem;
    std::error_code error;
    auto const list_path = fs::absolute(list, error);
    // ffmpeg reads a relative name against the list's path as a URL, whose path ends at the
    // first "?" or "#".
    bool const relative = list_path.native().find_first_of("?#") == std::string::npos;
    auto const folder = list_path.parent_path();
    std::vector<fs::path> names;
    for (auto const& segment : segments) {
        auto name = fs::absolute(segment, error);
        if (relative) {
            // "./" keeps a first folder named like "name:..." from being read as a protocol.
            auto const from_list = name.lexically_relative(folder);
            if (!from_list.empty())
                name = fs::path(".") / from_list;
        }
        if (holds_line_break(name))
            return std::nullopt;
        names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> concat_arguments(std::filesystem::path const& list, std::filesystem::path const& output)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error" };
    auto const local = local_files_only();
    args.insert(args.end(), local.begin(), local.end());
    // The whitelist of formats goes with it to every file the list names.
    args.insert(args.end(), { "-format_whitelist", "concat,mov", "-f", "concat", "-safe", "0", "-i", list.string(), "-c", "copy",
        output.string() });
    return args;
}

std::vector<std::string> faststart_arguments(std::filesystem::path const& input, std::filesystem::path const& output)
{
    std::vector<std::string> args { "-y", "-hide_banner", "-loglevel", "error" };
    auto const read = media_input(input, MediaFormat::Mp4);
    args.insert(args.end(), read.begin(), read.end());
    args.insert(args.end(), { "-c", "copy", "-movflags", "+faststart", output.string() });
    return args;
}

Result<void> concat_segments(std::vector<std::filesystem::path> const& segments, std::filesystem::path const& output)
{
    auto list = output;
    list.replace_extension("concat.txt");
    auto const names = concat_list_names(segments, list);
    if (!names)
        return join_failed();
    // The list and the output are the join's own, made new: whatever stands under their names (a
    // link put into a work folder that others may write) goes first, so that neither the list
    // nor ffmpeg's output is ever written through it.
    std::error_code gone;
    std::filesystem::remove(list, gone);
    std::filesystem::remove(output, gone);
    {
        auto file = VIMLO_TRY(platform::create_new_file(list));
        VIMLO_TRY(file.write_all(concat_list_text(*names)));
        VIMLO_TRY(file.close_reporting());
    }
    auto command = VIMLO_TRY(ffmpeg_command());
    // The list as an absolute path: a relative one that starts like "name:" would be read as a
    // protocol, and relative names in the list are read against it.
    std::error_code error;
    command.args(concat_arguments(std::filesystem::absolute(list, error), output));
    auto const status = VIMLO_TRY(run_quietly(std::move(command)));
    std::error_code ignored;
    std::filesystem::remove(list, ignored);
    if (!status.success())
        return join_failed();
    return {};
}

Result<void> faststart_remux(std::filesystem::path const& input, std::filesystem::path const& output)
{
    auto command = VIMLO_TRY(ffmpeg_command());
    command.args(faststart_arguments(input, output));
    auto const status = VIMLO_TRY(run_quietly(std::move(command)));
    if (status.success() && is_usable_output(output))
        return {};
    std::error_code ignored;
    std::filesystem::remove(output, ignored);
    return AppError::message("faststart remux failed");
}

} // namespace vimlo
