#include "library/library_commands.h"

#include "ffmpeg/image_file_args.h"
#include "ffmpeg/locate.h"
#include "ffmpeg/media_input.h"
#include "ffmpeg/quiet_run.h"
#include "ffmpeg/reading_bound.h"
#include "lib/utf8.h"
#include "library/recording_path.h"
#include "platform/regular_file.h"
#include "platform/temporary_file.h"

#include <fmt/format.h>
#include <mutex>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

// Thumbnails are made one at a time, so that one made by another caller is reused.
std::mutex& thumbnail_lock()
{
    static std::mutex lock;
    return lock;
}

enum class Thumbnail {
    There, // a regular file with content: answered as it is
    ToMake, // nothing, an empty file, or a link, which is replaced without its target being touched
};

// Only the name itself is looked at: a link is never followed, and a pipe or a folder there is
// an error at once, never opened (a pipe would hold ffmpeg, and every later command, for ever).
Result<Thumbnail> look_at(fs::path const& thumb)
{
    auto const entry = VIMLO_TRY(platform::entry_at(thumb));
    switch (entry.kind) {
    case platform::EntryKind::RegularFile:
        return entry.size_bytes > 0 ? Thumbnail::There : Thumbnail::ToMake;
    case platform::EntryKind::Missing:
    case platform::EntryKind::Link:
        return Thumbnail::ToMake;
    case platform::EntryKind::Folder:
    case platform::EntryKind::Other:
        break;
    }
    return AppError::message(fmt::format("썸네일 자리에 일반 파일이 아닌 것이 있습니다: {}", path_text(thumb)));
}

// The first frame, 480 pixels wide, into a new file beside the recording, moved into the
// thumbnail's place once ffmpeg has written it; none when it cannot be had. ffmpeg reads the
// file opened here, as MP4 and nothing else, within the reading bound: a file that is no MP4
// (a playlist that names files elsewhere, or a pipe) has no thumbnail, and holds up nothing.
bool make_thumbnail(platform::RegularFile const& recording, fs::path const& thumb)
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return false;
    auto partial = platform::TemporaryFile::create(thumb.parent_path(), "." + thumb.filename().string() + ".", ".partial.jpg");
    if (partial.is_error())
        return false;
    command.value().args({ "-y", "-hide_banner", "-loglevel", "error" });
    command.value().args(media_input(recording.held_path(), MediaFormat::Mp4));
    command.value().args({ "-frames:v", "1", "-vf", "scale=480:-2:flags=bilinear", "-q:v", "4" });
    command.value().args(literal_image_output(partial.value().path()));
    {
        ReadingRunBound const bound;
        auto const run = run_for_output(command.release_value());
        if (run.is_error() || run.value().status.is_error() || !run.value().status.value().success())
            return false;
    }
    auto const written = platform::entry_at(partial.value().path());
    if (written.is_error() || written.value().size_bytes == 0)
        return false;
    return partial.value().move_over(thumb).is_ok();
}

} // namespace

Result<nlohmann::json> recording_thumb(std::string const& path)
{
    auto const recording = VIMLO_TRY(open_recording(path));
    if (!recording)
        return nlohmann::json(nullptr);
    fs::path const thumb = path + ".thumb.jpg";
    auto looked = look_at(thumb);
    if (looked.is_error())
        return looked.release_error();
    if (looked.value() == Thumbnail::There)
        return nlohmann::json(path_text(thumb));

    std::lock_guard lock(thumbnail_lock());
    looked = look_at(thumb);
    if (looked.is_error())
        return looked.release_error();
    if (looked.value() == Thumbnail::There)
        return nlohmann::json(path_text(thumb));
    if (!make_thumbnail(*recording, thumb))
        return nlohmann::json(nullptr);
    return nlohmann::json(path_text(thumb));
}

} // namespace vimlo
