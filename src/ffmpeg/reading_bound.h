#pragma once

// How long a command waits for ffmpeg to read what it answers from a recording: the library's
// thumbnail (the first frame) and a file's facts (ffprobe's reading of its header), which the
// library and the export wait on while every later command waits behind them. Each is read as
// MP4 alone (media_input.h), so no content can send ffmpeg to a pipe or a file elsewhere; the
// bound is what is left between a file's content and a program that no longer answers.

#include "ffmpeg/quiet_run.h"

#include <chrono>

namespace vimlo {

// A genuine recording's first frame or facts are read well under a second on this machine (an
// hour's 1080p recording, faststart or fragmented: see bench/README.md, "A file in the output
// folder that is not a recording"); this leaves a loaded machine many times that.
inline constexpr std::chrono::seconds reading_run_bound { 15 };

// While it lives, the runs of this thread that honour its deadline (run_for_output, run_quietly,
// and through them the probes) are ended at the bound with SIGKILL, which an ffmpeg held in an
// open cannot ignore as it ignores SIGTERM, and answer the timed-out error (a probe: nothing
// known).
class ReadingRunBound {
public:
    ReadingRunBound()
        : m_deadline(std::chrono::steady_clock::now() + reading_run_bound)
    {
    }

private:
    ChildRunDeadline m_deadline;
};

} // namespace vimlo
