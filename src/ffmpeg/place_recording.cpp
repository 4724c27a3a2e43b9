/*
 * Gives a finished recording the first free name, trying the wanted one and then numbered ones,
 * and takes its side files along. For each candidate the side files move first, then the optional
 * extra file is written, and the recording itself moves last, so it does not appear under its
 * final name ahead of them. If a name turns out to be taken on the way, the files already moved go
 * back and the next number is tried. Moves are renames that refuse to replace, or copies across
 * file systems.
 */
#include "ffmpeg/place_recording.h"

#include "ffmpeg/quiet_run.h"
#include "platform/file_io.h"

#include <fmt/format.h>

#include <system_error>
#include <vector>

namespace vimlo {

namespace {

namespace fs = std::filesystem;

constexpr int most_numbered_names = 1000;

// A first look only: another process can still take the name afterwards, which is why each later
// move checks again and reports false.
bool name_taken(fs::path const& recording)
{
    if (entry_exists(recording))
        return true;
    for (auto const suffix : recording_side_file_suffixes) {
        if (entry_exists(side_file_of(recording, suffix)))
            return true;
    }
    return false;
}

// The file is copied whole under a hidden name in the destination's folder, and only then
// given its name, so that nobody sees a recording half copied.
Result<bool> copy_unless_taken(fs::path const& from, fs::path const& to)
{
    // Only the copy checks the deadline, as it can take long for a large recording; a plain rename
    // goes ahead regardless.
    if (child_run_deadline_passed())
        return deadline_passed_error();
    // The folder lies in the destination's own parent so that the final step can be a rename,
    // which does not work across file systems.
    auto const holder = VIMLO_TRY(platform::create_unique_folder(to.parent_path(), ".vimlo-placing-"));
    auto const copy = holder / to.filename();
    auto const copied = platform::copy_to_new_file(from, copy);
    Result<bool> moved = copied.is_error() ? Result<bool>(copied.error()) : platform::rename_unless_taken(copy, to);
    std::error_code ignored;
    fs::remove_all(holder, ignored);
    // The source goes only once the copy holds the final name; after a failure or a taken name it
    // is still there for another try.
    if (moved.is_ok() && moved.value())
        fs::remove(from, ignored);
    return moved;
}

Result<bool> move_unless_taken(fs::path const& from, fs::path const& to)
{
    auto moved = platform::rename_unless_taken(from, to);
    // True means moved and false means the name is taken. Of the errors, only the cross-device one
    // leads to a copy; the rest go to the caller.
    if (moved.is_error() && moved.error() == AppError::io(static_cast<int>(std::errc::cross_device_link)))
        return copy_unless_taken(from, to);
    return moved;
}

} // namespace

bool entry_exists(fs::path const& path)
{
    std::error_code error;
    // The link itself is examined, so a dangling link counts as an entry. So does a path that
    // cannot be examined, because its type is then none rather than not_found.
    return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

fs::path side_file_of(fs::path const& recording, std::string_view suffix)
{
    auto side = recording;
    side += std::string(suffix);
    return side;
}

fs::path numbered_path(fs::path const& path, int number)
{
    // The number goes before the extension: "a.mp4" with 2 becomes "a-2.mp4".
    return path.parent_path() / fmt::format("{}-{}{}", path.stem().string(), number, path.extension().string());
}

namespace {

// Side files moved beside `candidate` go back beside `made`, for the next name or a later try.
void bring_back(std::vector<std::string_view> const& moved, fs::path const& made, fs::path const& candidate)
{
    for (auto const suffix : moved)
        (void)move_unless_taken(side_file_of(candidate, suffix), side_file_of(made, suffix));
}

} // namespace

Result<PlacedRecording> place_recording(fs::path const& made, fs::path const& wanted, PlacedHook const& placed,
    WriteBeside const& write_beside)
{
    for (int number = 1; number <= most_numbered_names; ++number) {
        auto const candidate = number == 1 ? wanted : numbered_path(wanted, number);
        if (name_taken(candidate))
            continue;
        // Called before anything is moved, and again for each further candidate that looks free,
        // so the last call before success names the final path.
        if (placed)
            placed(candidate);
        PlacedRecording result { candidate, {}, {} };
        std::vector<std::string_view> moved;
        bool taken = false;
        for (auto const suffix : placed_side_file_suffixes) {
            auto const side = side_file_of(made, suffix);
            if (!entry_exists(side))
                continue;
            auto side_moved = move_unless_taken(side, side_file_of(candidate, suffix));
            if (side_moved.is_error()) {
                // A side file that fails to move does not hold up the recording: the error travels
                // in the result and the loop goes on.
                result.webcam = side_moved.release_error();
                continue;
            }
            if (!side_moved.value()) {
                taken = true;
                break;
            }
            moved.push_back(suffix);
        }
        bool written = false;
        // An error from the writer is only noted in the result, while false means that the name is
        // taken and sends the search on to the next number.
        if (!taken && write_beside.write) {
            auto wrote = write_beside.write(side_file_of(candidate, write_beside.suffix));
            if (wrote.is_error())
                result.written = wrote.release_error();
            else if (wrote.value())
                written = true;
            else
                taken = true;
        }
        if (!taken) {
            auto recording_moved = move_unless_taken(made, candidate);
            if (recording_moved.is_ok() && recording_moved.value())
                return result;
            // What was written for this name serves no recording now; it is written again.
            if (written) {
                std::error_code ignored;
                fs::remove(side_file_of(candidate, write_beside.suffix), ignored);
            }
            // A real error ends the search, since another number would not cure it; a taken name
            // falls through to the next candidate.
            if (recording_moved.is_error()) {
                bring_back(moved, made, candidate);
                return recording_moved.release_error();
            }
        }
        bring_back(moved, made, candidate);
    }
    return AppError::io(static_cast<int>(std::errc::file_exists));
}

Result<void> place_side_file(fs::path const& made, fs::path const& recording, std::string_view suffix)
{
    // No other number is tried here, because the side file's name is fixed by its recording; a
    // taken name becomes an error.
    if (!VIMLO_TRY(move_unless_taken(made, side_file_of(recording, suffix))))
        return AppError::io(static_cast<int>(std::errc::file_exists));
    return {};
}

} // namespace vimlo
