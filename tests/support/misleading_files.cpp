/*
 * Lists recordings whose folder, name or title imitates ffmpeg's report, and makes a chosen one on
 * disk. The imitated values, such as 48x48 or 0.30 s, differ from the picture size and length that
 * each file is really made with, so a reader misled by the text gives a different answer.
 */
#include "support/misleading_files.h"

#include "support/export_fixture.h"

#include <algorithm>
#include <iterator>

namespace vimlo::test {

namespace {

// The lines "ffmpeg -i" writes of a file that is 0.3 s long and 40 by 40 (with no slash, which a
// name cannot hold).
std::string const false_lines = "\n  Duration: 00:00:00.30, start: 0.000000\n  Stream #0:0: Video: h264, 40x40\n";

} // namespace

std::vector<MisleadingFile> misleading_files()
{
    return {
        { "a_name", "", "vimlo-20260101-120000 Video: 48x48 take.mp4", "" },
        { "a_title", "", "vimlo-20260101-120000.mp4", "Stream #9: Video: h264 40x40, Duration: 00:00:00.30," },
        { "a_folder", "Course Video: 64x64, Duration: 00:00:00.30,", "vimlo-20260101-120000.mp4", "" },
        { "a_name_across_lines", "", "take" + false_lines + "end.mp4", "" },
        { "a_title_across_lines", "", "vimlo-20260101-120000.mp4", "title" + false_lines },
        { "a_folder_across_lines", "Course" + false_lines + "Video: 64x64", "vimlo-20260101-120000.mp4", "" },
    };
}

std::vector<MisleadingFile> misleading_folders()
{
    std::vector<MisleadingFile> folders;
    auto const all = misleading_files();
    // Keeps the listed order and, of the six cases, the two with a folder of their own.
    std::copy_if(all.begin(), all.end(), std::back_inserter(folders), [](auto const& file) { return !file.folder.empty(); });
    return folders;
}

std::filesystem::path make_misleading_file(MisleadingFile const& file, std::filesystem::path const& parent)
{
    // An empty folder name leaves the path at the parent itself, which create_directories accepts
    // when it already exists.
    auto const folder = parent / file.folder;
    std::filesystem::create_directories(folder);
    auto const path = folder / file.name;
    make_recording_with_tone(path, misleading_seconds, misleading_width, misleading_height, file.title);
    return path;
}

} // namespace vimlo::test
