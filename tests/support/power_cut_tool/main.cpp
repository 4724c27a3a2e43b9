// The power-cut model of support/power_cut.h for the bench, which runs the process it cuts off
// itself:
//
//     vimlo_power_cut keep ROOT SNAPSHOT      # flushes ROOT's disk, remembers its files in SNAPSHOT
//     vimlo_power_cut cut ROOT SNAPSHOT LOG...  # leaves ROOT as a power cut after the LOGs' process
//                                               # does (several logs: one process's, in order)
//     vimlo_power_cut strace-options LOG      # the strace options that LOG must be written with

#include "support/power_cut.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using vimlo::test::PowerCut;
    std::string const what = argc > 1 ? argv[1] : "";
    try {
        if (what == "keep" && argc == 4) {
            PowerCut(argv[2]).keep(argv[3]);
            return 0;
        }
        if (what == "cut" && argc >= 5) {
            std::vector<std::filesystem::path> logs(argv + 4, argv + argc);
            PowerCut::kept(argv[2], argv[3]).apply(logs);
            return 0;
        }
        if (what == "strace-options" && argc == 3) {
            for (auto const& option : PowerCut::tracing(argv[2]))
                std::printf("%s\n", option.c_str());
            return 0;
        }
    } catch (std::exception const& error) {
        std::fprintf(stderr, "vimlo_power_cut: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: vimlo_power_cut keep ROOT SNAPSHOT | cut ROOT SNAPSHOT LOG... | strace-options LOG\n");
    return 2;
}
