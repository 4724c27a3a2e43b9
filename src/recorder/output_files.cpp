#include "recorder/output_files.h"

#include "ffmpeg/quiet_run.h"
#include "platform/file_io.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

Result<Crossing> crossing_between(fs::path const& work_folder, fs::path const& output_folder)
{
    auto const work = VIMLO_TRY(platform::folder_identity(work_folder));
    auto const output = VIMLO_TRY(platform::folder_identity(output_folder));
    return work.device == output.device ? Crossing::Rename : Crossing::Copy;
}

fs::path holder_folder_of(fs::path const& output_folder, platform::FileIdentity const& work_folder)
{
    return output_folder / fmt::format("{}{:x}-{:x}", holder_folder_prefix, work_folder.device, work_folder.inode);
}

Result<ReadyFile> make_ready(std::string suffix, fs::path const& made, Crossing crossing, fs::path const& holder)
{
    fs::path waiting = made;
    if (crossing == Crossing::Copy) {
        if (child_run_deadline_passed())
            return deadline_passed_error();
        std::error_code error;
        fs::create_directory(holder, error);
        if (error)
            return AppError::io(error.value());
        waiting = holder / made.filename();
        fs::remove(waiting, error); // a copy that an earlier try left, this take's own
        VIMLO_TRY(platform::copy_to_new_file(made, waiting));
    }
    auto const identity = VIMLO_TRY(platform::regular_file_identity(waiting));
    if (!identity)
        return AppError::io(std::errc::no_such_file_or_directory);
    return ReadyFile { std::move(suffix), std::move(waiting), *identity };
}

Result<bool> give_name(ReadyFile const& file, fs::path const& name)
{
    return platform::rename_unless_taken(file.waiting, name);
}

Result<void> take_name_back(ReadyFile const& file, fs::path const& name)
{
    auto const there = VIMLO_TRY(platform::regular_file_identity(name));
    if (!there || *there != file.identity)
        return AppError::io(std::errc::no_such_file_or_directory); // not this take's file any more
    auto back = platform::rename_unless_taken(name, file.waiting);
    if (back.is_ok() && back.value())
        return {};
    auto const error = back.is_error() ? back.release_error() : AppError::io(std::errc::file_exists);
    // The failure to go back is what is told; whatever of the file this leaves under the name
    // is taken back by a later start, which the record tells whose it is.
    (void)remove_if_ours(name, file.identity);
    return error;
}

Result<void> remove_if_ours(fs::path const& name, platform::FileIdentity const& ours)
{
    auto const there = VIMLO_TRY(platform::regular_file_identity(name));
    if (!there || *there != ours)
        return {};
    std::error_code error;
    fs::remove(name, error);
    if (error)
        return AppError::io(error.value());
    return {};
}

Result<void> remove_holder(fs::path const& holder)
{
    std::error_code error;
    fs::remove_all(holder, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return AppError::io(error.value());
    return {};
}

namespace {

bool is_letters_and_digits(std::string_view text, std::size_t count)
{
    return text.size() == count && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A holder of this build: the prefix, then the work folder's device and inode in hexadecimal.
std::optional<platform::FileIdentity> work_folder_of_holder(std::string_view name)
{
    if (!name.starts_with(holder_folder_prefix))
        return std::nullopt;
    name.remove_prefix(holder_folder_prefix.size());
    auto const dash = name.find('-');
    if (dash == std::string_view::npos)
        return std::nullopt;
    platform::FileIdentity identity;
    auto const device = std::from_chars(name.data(), name.data() + dash, identity.device, 16);
    auto const inode = std::from_chars(name.data() + dash + 1, name.data() + name.size(), identity.inode, 16);
    if (device.ec != std::errc() || device.ptr != name.data() + dash || inode.ec != std::errc()
        || inode.ptr != name.data() + name.size() || dash == 0 || dash + 1 == name.size())
        return std::nullopt;
    return identity;
}

// What older builds left while they placed a take: ".vimlo-placing-" and six letters (a copy
// across disks), and ".{recording}.cursor.json.new-" and six letters (a cursor side file
// being written).
bool is_older_leftover(std::string_view name)
{
    if (name.starts_with(holder_folder_prefix))
        return is_letters_and_digits(name.substr(holder_folder_prefix.size()), 6);
    constexpr std::string_view cursor_new = ".cursor.json.new-";
    auto const at = name.rfind(cursor_new);
    return name.starts_with(".vimlo-") && at != std::string_view::npos
        && is_letters_and_digits(name.substr(at + cursor_new.size()), 6);
}

} // namespace

void remove_placing_leftovers(fs::path const& output_folder, std::function<std::vector<KnownWorkFolder>()> const& known_now)
{
    std::vector<fs::path> holders;
    std::vector<fs::path> older;
    std::error_code error;
    fs::directory_iterator entries(output_folder, error);
    for (auto const end = fs::directory_iterator(); !error && entries != end; entries.increment(error)) {
        auto const name = entries->path().filename().string();
        if (work_folder_of_holder(name))
            holders.push_back(entries->path());
        else if (is_older_leftover(name))
            older.push_back(entries->path());
    }
    if (holders.empty() && older.empty())
        return;
    auto const known = known_now();
    std::vector<platform::FileIdentity> identities;
    for (auto const& work : known) {
        if (auto const identity = platform::folder_identity(work.folder); identity.is_ok())
            identities.push_back(identity.value());
    }
    std::error_code ignored;
    for (auto const& holder : holders) {
        auto const work = work_folder_of_holder(holder.filename().native());
        if (std::ranges::find(identities, *work) == identities.end())
            fs::remove_all(holder, ignored);
    }
    if (std::ranges::any_of(known, [](KnownWorkFolder const& work) { return work.held; }))
        return; // an older build's placing may be writing them now
    for (auto const& leftover : older)
        fs::remove_all(leftover, ignored);
}

} // namespace vimlo
