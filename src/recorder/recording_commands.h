#pragma once

// The dispatcher's entry points of the recording session. Each takes the one managed
// Recorder and holds its lock for its critical part.

#include "lib/records.h"
#include "lib/result.h"
#include "recorder/recorder.h"

namespace vimlo::commands {

[[nodiscard]] Result<void> start_recording(RecordingSettings const&, Recorder&);
[[nodiscard]] Result<void> pause_recording(Recorder&);
[[nodiscard]] Result<void> resume_recording(Recorder&);
[[nodiscard]] Result<MediaInfo> stop_recording(Recorder&);
// Never fails once built.
[[nodiscard]] Result<void> cancel_recording(Recorder&);

} // namespace vimlo::commands
