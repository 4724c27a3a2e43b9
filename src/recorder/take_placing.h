#pragma once

// Placing a take: its sources are brought to the disk, its recording and side files are made in
// its work folder and brought to the disk there, and the record (placing_record.h) says so: that
// is the commit point, from which the made take only goes forward. The files then take their
// names in the output folder, the side files first and the recording's own name last, so that
// the library never lists a recording without them; only then does the work folder go. Every
// step is recorded in the folder before it is taken, so that a start after a kill or a power
// cut at any moment acts on how far the placing got, never on which files happen to be there:
// a take not yet recorded as made is made again from its sources (never less than the one made
// before, since those reached the disk first); a made one is found where it is (in the work
// folder, in the holder, under its name) and carried on to its name; one whose recording is
// nowhere was named and then removed or renamed by its owner, and stays as they left it.
//
// The stop and the start-up recovery each have one entry here.

#include "ffmpeg/probes.h"
#include "lib/result.h"
#include "recorder/cursor_sample.h"
#include "recorder/take_work_folder.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vimlo {

// What a take's recording is made of, as its stop or a later start finds it in the work folder
// (named through the folder held: WorkFolder).
struct TakePieces {
    std::vector<std::filesystem::path> screen_segments; // in recording order
    std::vector<std::filesystem::path> webcam_segments;
    std::vector<std::filesystem::path> sounds; // lined up with the picture, system sound first
};

// The cursor side file's content, as the take's sampler gathered it.
struct CursorTrack {
    std::int32_t width { 0 };
    std::int32_t height { 0 };
    bool nocursor { false };
    InputSamples samples;
};

// A take whose recording has its name in the output folder.
struct PlacedTake {
    std::filesystem::path path; // the name asked for, or the next free one (-2, -3, …)
    MediaFacts facts;           // read back from the file
    // Why a side file is not beside it (it could not be made or put there), or why the
    // placing's last record may not be on the disk, said so that the recording is known to be
    // saved: the work folder then keeps what is needed for a later start to finish it.
    Result<void> side_files;
    // Whether the work folder is gone. One that keeps a file it could not remove keeps its
    // record (saying the recording is named) for a later start, which only removes the rest.
    bool work_folder_gone { false };
};

// The stop's entry: the take's recording made from its pieces and placed as `wanted` or under
// the next free name, with its webcam side file and the cursor side file of `track`. A failure
// before the recording is named takes back what this placing put into the output folder, by the
// identity it holds of each (or leaves the record for a later start to say whose they are), and
// the work folder keeps everything the session wrote, with the made take when it was recorded
// as made, for a later start to place. Everything of the work folder goes through `work`.
[[nodiscard]] Result<PlacedTake> place_stopped_take(TakePieces const&, WorkFolder const& work,
    std::filesystem::path const& wanted, std::optional<CursorTrack> const& track);
// The same for the work folder at `work_folder`, opened here once.
[[nodiscard]] Result<PlacedTake> place_stopped_take(TakePieces const&, std::filesystem::path const& work_folder,
    std::filesystem::path const& wanted, std::optional<CursorTrack> const& track);

// What a start did with the take of a work folder that no session holds.
struct AbandonedTake {
    enum class Outcome {
        Placed,         // given its name now (made now, or by an earlier try), in `placed`
        Finished,       // placed by an earlier stop or start; what was left is done and the folder gone
        NotPlaced,      // no placing was recorded, and none could be made now (no usable screen
                        // segment, or a failure): the folder is as its session left it
        Kept,           // left for a later start, which can do more (a failure, the exit's cut,
                        // a folder out of reach, a record that cannot be read)
    };
    Outcome outcome { Outcome::Kept };
    std::optional<PlacedTake> placed; // with Placed
};

// The recovery's entry, for a work folder of the user's own that no session holds: a placing
// that the folder's record says was cut short is carried on from where it stood, and a folder
// without a record (or whose made recording is not there) is made into a recording from
// `pieces()` as `wanted()` (both asked only then), its cursor side file from the folder's
// journal. A record is acted on only when it names a recording of the program's own form in the
// folder that holds the work folder or in `output_folder` (the output folder of the settings):
// any other is Kept, and nothing is named, written or removed for it. Whatever a record says,
// no file that stands under a name in the output folder is removed, moved or taken back: an
// identity a record gives proves nothing of a file there. Only what waits in the work folder or
// its holder takes a name; a side file that has its name already stays where it is.
[[nodiscard]] AbandonedTake place_abandoned_take(WorkFolder const& work, std::filesystem::path const& output_folder,
    std::function<std::filesystem::path()> const& wanted, std::function<TakePieces()> const& pieces);

// The cursor track of the take's journal in the work folder (a path through the folder held),
// as the recording `recording` now is (its frames' size); none without a journal.
[[nodiscard]] std::optional<CursorTrack> cursor_track_of(std::filesystem::path const& work_folder,
    std::filesystem::path const& recording);

// The path with "-{number}" put before its extension: vimlo-X.mp4 gives vimlo-X-2.mp4.
[[nodiscard]] std::filesystem::path numbered_path(std::filesystem::path const&, int number);

} // namespace vimlo
