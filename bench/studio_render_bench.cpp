// One studio render of a recording with the graph of the render or with the graph that draws
// every frame anew, so that bench/run can time the two on the same input in the same run. The
// ffmpeg runs go through the back end's own runner (and so through the bench's ffmpeg shim).
//   vimlo_bench_render once|per-frame <recording> <export options as JSON> <output>
// Prints one JSON line: {"graph": ..., "seconds": ..., "ok": ..., "error": ...}.

#include "export/studio_graph.h"
#include "export/studio_render.h"
#include "ffmpeg/encoder.h"
#include "ffmpeg/probes.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s once|per-frame <recording> <options JSON> <output>\n", argv[0]);
        return 2;
    }
    std::string const graph = argv[1];
    if (graph != "once" && graph != "per-frame") {
        std::fprintf(stderr, "unknown graph %s\n", argv[1]);
        return 2;
    }
    auto const options = vimlo::read_export_options(nlohmann::json::parse(argv[3], nullptr, false));
    if (!options.is_ok()) {
        std::fprintf(stderr, "bad options: %s\n", options.reason().c_str());
        return 2;
    }
    std::filesystem::path const recording = argv[2];
    vimlo::ExportProgress progress { [](float) { }, std::max(vimlo::probe_duration(recording), 0.1), 1, 0, -1 };
    // The program chooses its encoder once, in the background as it starts; it is not the
    // render's time.
    (void)vimlo::h264_encoder();
    auto const started = std::chrono::steady_clock::now();
    auto const result = vimlo::render_studio_mp4_with(graph == "once" ? vimlo::studio_arguments : vimlo::per_frame_studio_arguments, recording,
        options.value(), argv[4], progress);
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    nlohmann::json line { { "graph", graph }, { "seconds", seconds }, { "ok", result.is_ok() },
        { "error", result.is_ok() ? std::string() : result.error().text() } };
    std::printf("%s\n", line.dump().c_str());
    return result.is_ok() ? 0 : 1;
}
