#pragma once

// The program's two hooks into the shell's life cycle.

#include "app/app_handle.h"
#include "lib/result.h"

#include <string_view>

namespace vimlo {

// Sent to every page with the path of each recording that the start's recovery has placed,
// as soon as it is there.
inline constexpr std::string_view recovered_event = "vimlo://recovered";

enum class RunEvent {
    Ready,         // the windows exist and the setup hook has run
    ExitRequested, // the application is about to end
    Exit,          // the event loop has ended
};

// Creates the output and screenshot folders, lets the page load from both folders, registers
// the global hotkeys, and starts in the background the encoder choice and the recovery of the
// work folders that dead sessions left, which tells the page of each recording it places
// (recovered_event). Every failure is ignored; always succeeds.
Result<void> setup_app(AppHandle&);

// Finishes a recording that runs or is paused, as a stop would, on ExitRequested and Exit
// (a window closed, a signal, the session ending), within about ten seconds, and ends a
// recovery that still runs at once, leaving its folder for the next start; never keeps the
// program alive.
void on_run_event(AppHandle&, RunEvent);

} // namespace vimlo
