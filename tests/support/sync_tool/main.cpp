// The flash and the beep of the sync checks, and their reading, for bench/run.
//   vimlo_sync_tool flash-beep      prints "ready", then for each input line "fire" or
//                                   "hide" one line "fired SECONDS" (Unix time) or "hidden"
//   vimlo_sync_tool measure FILE    prints {"flash": s, "beep": s, "offsetMs": ms}

#include "support/flash_and_beep.h"
#include "support/sync_offset.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace {

int flash_and_beep()
{
    vimlo::test::FlashAndBeep flash;
    if (!flash.ready()) {
        std::fprintf(stderr, "vimlo_sync_tool: no X display or no sound server\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "fire") {
            auto const at = flash.fire().time_since_epoch();
            std::printf("fired %.6f\n", std::chrono::duration<double>(at).count());
        } else if (line == "hide") {
            flash.hide();
            std::printf("hidden\n");
        }
        std::fflush(stdout);
    }
    return 0;
}

}

int main(int argc, char** argv)
{
    std::string const mode = argc >= 2 ? argv[1] : "";
    if (mode == "flash-beep" && argc == 2)
        return flash_and_beep();
    if (mode == "measure" && argc == 3) {
        auto const times = vimlo::test::find_flash_and_beep(argv[2]);
        if (!times) {
            std::fprintf(stderr, "vimlo_sync_tool: no flash or no beep in %s\n", argv[2]);
            return 1;
        }
        std::printf("{\"flash\": %.6f, \"beep\": %.6f, \"offsetMs\": %.1f}\n", times->flash_s, times->beep_s,
            times->offset_ms());
        return 0;
    }
    std::fprintf(stderr, "usage: vimlo_sync_tool flash-beep | measure FILE\n");
    return 2;
}
