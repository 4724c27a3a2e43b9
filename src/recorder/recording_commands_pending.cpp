// Stands in until the recording session is built; delete this file with the real bodies.
#include "recorder/recording_commands.h"

#include "lib/not_available.h"

namespace vimlo::commands {

Result<void> start_recording(RecordingSettings const&, Recorder&) { return not_available_yet("start_recording"); }
Result<void> pause_recording(Recorder&) { return not_available_yet("pause_recording"); }
Result<void> resume_recording(Recorder&) { return not_available_yet("resume_recording"); }
Result<MediaInfo> stop_recording(Recorder&) { return not_available_yet("stop_recording"); }
Result<void> cancel_recording(Recorder&) { return not_available_yet("cancel_recording"); }

} // namespace vimlo::commands
