#pragma once

// The studio version of a recording: every effect burnt in by one ffmpeg run.

#include "export/studio_graph.h"
#include "ffmpeg/probes.h"
#include "ffmpeg/progress.h"
#include "lib/records.h"
#include "lib/result.h"
#include "platform/temporary_file.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <future>
#include <optional>

namespace vimlo {

// The still images drawn over the video (the click ring, the drawn cursor), each made by its
// own short ffmpeg run into a file of the export's own beside `beside` (the export's output).
// The runs start when this is made and go on while the caller probes the recording; the files
// are removed when this goes, after the runs have ended.
class StudioImages {
public:
    StudioImages(ExportOptions const&, nlohmann::json const& side_file, std::filesystem::path const& beside);
    ~StudioImages();
    StudioImages(StudioImages const&) = delete;
    StudioImages& operator=(StudioImages const&) = delete;

    // Waits for the runs and names in the facts the images that were made; an image that
    // could not be made only leaves its effect out.
    void wait_into(StudioFacts&);

    // One image's file and the run that makes it.
    struct Image {
        platform::TemporaryFile file;
        std::future<bool> made;
    };

private:
    std::optional<Image> m_ring;
    std::optional<Image> m_cursor;
};

// What the render is told of the recording by a caller that has found it out already.
struct StudioInput {
    InputFacts probed;
    nlohmann::json side_file; // null when it cannot be read
    // The webcam side file as ffmpeg is to read it (a held path of a file the caller keeps open),
    // when there is one; drawn when the options ask for the bubble.
    std::optional<std::filesystem::path> webcam;
};

// Writes an H.264/AAC MP4 with the index in front to the output, covering exactly the
// selected range at the chosen speed. Makes one progress run when it gets that far; on
// success the output is complete. The images must have been made for this output.
// `recording` is the path ffmpeg reads, as MP4 alone: the export hands it the held path of the
// file it opened.
[[nodiscard]] Result<void> render_studio_mp4(std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, ExportProgress&, StudioInput, StudioImages&);

// The same render with its command made by the given builder, so that builders can be compared
// on the same recording.
[[nodiscard]] Result<void> render_studio_mp4_with(StudioBuilder, std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, ExportProgress&, StudioInput, StudioImages&);

// The same, finding out by itself what the render needs: the recording and its webcam side file
// are opened (a regular file each, never through a link; a webcam side file that is anything
// else is left out), the cursor side file is read, the images are started and the recording is
// probed while they are made. Its images are gone when it returns.
[[nodiscard]] Result<void> render_studio_mp4_with(StudioBuilder, std::filesystem::path const& recording, ExportOptions const&,
    std::filesystem::path const& output, ExportProgress&);

} // namespace vimlo
