#include "recorder/output_files.h"

#include "ffmpeg/quiet_run.h"
#include "recorder/placing_record.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <system_error>

namespace vimlo {

namespace fs = std::filesystem;

Result<Crossing> crossing_between(platform::OwnFolder const& work_folder, platform::OwnFolder const& output_folder)
{
    auto const work = VIMLO_TRY(work_folder.identity());
    auto const output = VIMLO_TRY(output_folder.identity());
    return work.device == output.device ? Crossing::Rename : Crossing::Copy;
}

Result<platform::OwnFolder> make_holder_folder(platform::OwnFolder const& output_folder, platform::OwnFolder const& work_folder)
{
    auto holder = VIMLO_TRY(output_folder.make_folder(holder_folder_name(VIMLO_TRY(work_folder.identity()))));
    if (!VIMLO_TRY(holder.is_this_users()))
        return AppError::io(std::errc::operation_not_permitted);
    return holder;
}

Result<std::optional<platform::OwnFolder>> open_holder_folder(platform::OwnFolder const& output_folder, std::string_view name)
{
    auto holder = output_folder.open_folder(name);
    if (holder.is_error() && holder.error() == AppError::io(std::errc::not_a_directory))
        return std::optional<platform::OwnFolder> {}; // a link, or a file: not the program's
    if (holder.is_error() || !holder.value())
        return holder;
    if (!VIMLO_TRY(holder.value()->is_this_users()))
        return std::optional<platform::OwnFolder> {};
    return holder;
}

void remove_holder_folder(platform::OwnFolder const& output_folder, std::string_view name)
{
    auto const holder = open_holder_folder(output_folder, name);
    if (holder.is_error() || !holder.value())
        return;
    auto const identity = holder.value()->identity();
    if (identity.is_ok() && holder.value()->remove_files().is_ok())
        (void)output_folder.remove_empty_folder(name, identity.value());
}

Result<ReadyFile> make_ready(std::string suffix, platform::OwnFolder const& work_folder, std::string name, Crossing crossing,
    platform::OwnFolder const* holder)
{
    auto const* folder = &work_folder;
    if (crossing == Crossing::Copy) {
        if (child_run_deadline_passed())
            return deadline_passed_error();
        if (!holder)
            return AppError::io(std::errc::no_such_file_or_directory);
        VIMLO_TRY(holder->remove(name)); // a copy that an earlier try left, this take's own
        VIMLO_TRY(holder->copy_in(work_folder, name, name));
        folder = holder;
    }
    auto const identity = VIMLO_TRY(folder->identity_of(name));
    if (!identity)
        return AppError::io(std::errc::no_such_file_or_directory);
    return ReadyFile { std::move(suffix), folder, std::move(name), *identity };
}

Result<bool> give_name(ReadyFile const& file, platform::OwnFolder const& output_folder, std::string_view name)
{
    return file.folder->move_to(file.name, output_folder, name);
}

Result<void> take_name_back(ReadyFile const& file, platform::OwnFolder const& output_folder, std::string_view name)
{
    auto const there = VIMLO_TRY(output_folder.identity_of(name));
    if (!there || *there != file.identity)
        return AppError::io(std::errc::no_such_file_or_directory); // not this take's file any more
    auto const back = VIMLO_TRY(output_folder.move_to(name, *file.folder, file.name));
    if (!back)
        return AppError::io(std::errc::file_exists);
    return {};
}

namespace {

bool is_letters_and_digits(std::string_view text, std::size_t count)
{
    return text.size() == count && std::ranges::all_of(text, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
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

// The holders that the known work folders may still use: each one's as the folder is now, and
// the one its record names (a disk mounted again gives the folder another device number).
// None while a record cannot be read: it may name any of them.
std::optional<std::vector<std::string>> holders_in_use(std::vector<KnownWorkFolder> const& known)
{
    std::vector<std::string> names;
    for (auto const& work : known) {
        auto const opened = platform::OwnFolder::open(work.folder);
        if (opened.is_error())
            return std::nullopt;
        if (!opened.value())
            continue; // gone since: it uses none
        auto const& folder = *opened.value();
        if (auto const identity = folder.identity(); identity.is_ok())
            names.push_back(holder_folder_name(identity.value()));
        if (auto const record = read_placing_record(folder); record.is_error())
            return std::nullopt;
        else if (record.value() && !record.value()->holder.empty())
            names.push_back(record.value()->holder);
    }
    return names;
}

// Removes an older build's leftover of the output folder when it is the user's own: a file, or
// a folder with the files it holds.
void remove_older_leftover(platform::OwnFolder const& output_folder, std::string const& name)
{
    auto const ours = output_folder.entry_is_this_users(name);
    if (ours.is_error() || !ours.value() || !*ours.value())
        return;
    auto removed = output_folder.remove(name);
    if (removed.is_ok() || removed.error() != AppError::io(std::errc::is_a_directory))
        return;
    auto const folder = output_folder.open_folder(name);
    if (folder.is_error() || !folder.value())
        return;
    auto const identity = folder.value()->identity();
    if (identity.is_ok() && folder.value()->remove_files().is_ok())
        (void)output_folder.remove_empty_folder(name, identity.value());
}

} // namespace

void remove_placing_leftovers(fs::path const& output_folder, std::function<std::vector<KnownWorkFolder>()> const& known_now)
{
    auto const output = platform::OwnFolder::hold(output_folder);
    if (output.is_error())
        return;
    auto const names = output.value().names();
    if (names.is_error())
        return;
    std::vector<std::string> holders;
    std::vector<std::string> older;
    for (auto const& name : names.value()) {
        if (is_holder_folder_name(name))
            holders.push_back(name);
        else if (is_older_leftover(name))
            older.push_back(name);
    }
    if (holders.empty() && older.empty())
        return;
    auto const known = known_now();
    if (auto const in_use = holders_in_use(known)) {
        for (auto const& holder : holders) {
            if (std::ranges::find(*in_use, holder) == in_use->end())
                remove_holder_folder(output.value(), holder); // a link under its name is not ours, and stays
        }
    }
    if (std::ranges::any_of(known, [](KnownWorkFolder const& work) { return work.held; }))
        return; // an older build's placing may be writing them now
    for (auto const& leftover : older)
        remove_older_leftover(output.value(), leftover);
}

} // namespace vimlo
