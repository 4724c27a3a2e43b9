#pragma once

// The program's two hooks into the shell's life cycle.

#include "app/app_handle.h"
#include "lib/result.h"

namespace vimlo {

enum class RunEvent {
    Ready,         // the windows exist and the setup hook has run
    ExitRequested, // the application is about to end
    Exit,          // the event loop has ended
};

// Creates the output and screenshot folders, lets the page load from both folders, registers
// the global hotkeys, and starts in the background the encoder choice and the recovery of the
// work folders that dead sessions left. Every failure is ignored; always succeeds.
Result<void> setup_app(AppHandle&);

// Finishes a recording that runs or is paused, as a stop would, on ExitRequested and Exit
// (a window closed, a signal, the session ending), within about ten seconds; never keeps the
// program alive.
void on_run_event(AppHandle&, RunEvent);

} // namespace vimlo
