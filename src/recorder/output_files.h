#pragma once

// The files of a take on their way into the output folder. A file takes a name there only
// once its data is on the disk, never in the place of an entry that has the name, and is
// known afterwards by its identity (inode and length), never by its name: a take takes back
// only what is its own, so that another recording that took a name meanwhile keeps its files
// as it put them. Until it has its name a file waits in a folder of the program's own (the work
// folder, or the holder folder beside the output folder's files), reached only through that
// folder's descriptor.

#include "lib/result.h"
#include "platform/file_facts.h"
#include "platform/own_folder.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vimlo {

// How a file made in the work folder reaches the output folder.
enum class Crossing {
    Rename, // both on one file system: the file itself is renamed
    Copy,   // another disk: a whole copy waits in the take's holder folder first
};

// A file made for the output folder, on the disk, ready to take its name there.
struct ReadyFile {
    std::string suffix;                    // of the recording's name; empty for the recording itself
    platform::OwnFolder const* folder {};  // where it waits: the work folder, or the holder
    std::string name;                      // its name there
    platform::FileIdentity identity;       // of the file waiting
};

// Rename when the two folders are on one file system now.
[[nodiscard]] Result<Crossing> crossing_between(platform::OwnFolder const& work_folder, platform::OwnFolder const& output_folder);

// The holder of the take of `work_folder` in `output_folder` as the work folder is now, made
// when nothing has its name: a real folder, never followed through a link, named after the work
// folder's own identity, so that no other take ever uses it. A folder of another user's under
// that name is not the program's: it is left as it is, and the answer is "Operation not
// permitted".
[[nodiscard]] Result<platform::OwnFolder> make_holder_folder(platform::OwnFolder const& output_folder,
    platform::OwnFolder const& work_folder);

// The holder folder `name` of the output folder, when it is one of the user's own: none when
// nothing (or a link) has the name, or when another user owns the folder there, which is left
// as it is.
[[nodiscard]] Result<std::optional<platform::OwnFolder>> open_holder_folder(platform::OwnFolder const& output_folder,
    std::string_view name);

// Removes the holder folder `name` of the output folder with the copies it holds, when it is
// one of the user's own (open_holder_folder); anything else under the name stays.
void remove_holder_folder(platform::OwnFolder const& output_folder, std::string_view name);

// The file `name` made in the work folder (flushed already), ready as itself, or copied whole
// into the holder, where an earlier try's copy of that name is replaced. The exit's deadline
// refuses a copy.
[[nodiscard]] Result<ReadyFile> make_ready(std::string suffix, platform::OwnFolder const& work_folder, std::string name,
    Crossing, platform::OwnFolder const* holder);

// Gives the file the name `name` in the output folder unless an entry has it: false then, and
// it still waits.
[[nodiscard]] Result<bool> give_name(ReadyFile const&, platform::OwnFolder const& output_folder, std::string_view name);

// Takes back a name that this placing gave a moment ago, by the identity of the file it gave it
// to: the file waits again where it waited. An identity that a record names proves nothing (any
// file's inode and length can be read and written into one), so this is only for a name given
// by the same placing, never for one a record says was given. When it cannot go back, the
// system's error, and the file stays under its name: a take's file that has a name is never
// removed for having it (it may be the only copy of the recording), and the record says whose
// it is, so that a later start carries the placing on from there.
[[nodiscard]] Result<void> take_name_back(ReadyFile const&, platform::OwnFolder const& output_folder, std::string_view name);

// A work folder of the user's own that a start knows of, and whether a live session (or its
// placing) holds it.
struct KnownWorkFolder {
    std::filesystem::path folder;
    bool held { false };
};

// Removes from the output folder what killed placings left there and no placing still needs: a
// holder folder that belongs to none of the work folders `known_now()` answers (asked after the
// output folder has been looked at, so that a take begun meanwhile is among them): neither
// named after one as it is now nor named by one's record; and the hidden copies and temporary
// cursor side files of older builds, when no known folder is held by a live session. Each is
// reached through the output folder held once. A link standing under such a name is not the
// program's, and stays; so does an entry of another user's.
void remove_placing_leftovers(std::filesystem::path const& output_folder,
    std::function<std::vector<KnownWorkFolder>()> const& known_now);

} // namespace vimlo
