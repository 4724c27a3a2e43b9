// The cursor side file of a long recording: the sampler's lists written as the stop writes
// them, and read back as the studio render reads them (the file, then the cursor and zoom
// paths, the clicks, the key captions and the whole filter graph). Each phase runs in a
// process of its own so that its peak memory is its own; one JSON line per run.
//   vimlo_bench_cursor write <recording path> <seconds>
//   vimlo_bench_cursor read <recording path>
//   vimlo_bench_cursor bare-write <recording path> <seconds>   (one nlohmann::json dump)
//   vimlo_bench_cursor bare-read <recording path>              (one nlohmann::json parse)
//   vimlo_bench_cursor journal-write <recording path> <seconds> (the sampler's journal, as it goes)
//   vimlo_bench_cursor bare-lists <seconds>                     (the sampler's lists alone)
//   vimlo_bench_cursor journal-read <recording path>            (the recovery: journal to side file)

#include "export/studio_graph.h"
#include "export/track_paths.h"
#include "library/library_commands.h"
#include "library/side_files.h"
#include "recorder/cursor_data_writer.h"
#include "recorder/cursor_journal.h"
#include "recorder/input_poller.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <sys/resource.h>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int frame_width = 1920;
constexpr int frame_height = 1080;
constexpr double tick_seconds = 0.02; // the sampler's tick

long peak_rss_kib()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// What a sampler gathers in `seconds` of a busy session: a point every tick on a cursor
// wandering over the screen, a click every 10 s and a key press every 2 s.
vimlo::InputSamples simulated_samples(double seconds)
{
    vimlo::InputSamples samples;
    auto const ticks = static_cast<std::size_t>(seconds / tick_seconds);
    samples.points.reserve(ticks);
    for (std::size_t i = 0; i < ticks; ++i) {
        double const t = double(i) * tick_seconds;
        auto const x = std::int32_t(960 + 900 * std::sin(t * 0.7) * std::cos(t * 0.13));
        auto const y = std::int32_t(540 + 500 * std::sin(t * 1.1 + 0.5));
        samples.points.push_back({ t, x, y });
        if (i % 500 == 250)
            samples.clicks.push_back({ t, x, y });
        if (i % 100 == 50)
            samples.keys.push_back({ t, i % 300 == 50 ? "Ctrl+Shift+S" : "A" });
    }
    return samples;
}

void print_result(char const* phase, double seconds, std::uintmax_t bytes, std::string const& extra)
{
    std::printf("{\"phase\":\"%s\",\"seconds\":%.6f,\"peak_rss_kib\":%ld,\"file_bytes\":%ju%s}\n", phase, seconds,
        peak_rss_kib(), bytes, extra.c_str());
}

std::string read_text(fs::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

int write_phase(fs::path const& recording, double seconds)
{
    auto samples = simulated_samples(seconds);
    auto const start = Clock::now();
    if (vimlo::write_cursor_data(recording, frame_width, frame_height, true, samples.points, samples.clicks, samples.keys).is_error())
        return 1;
    double const elapsed = seconds_since(start);
    print_result("write", elapsed, fs::file_size(vimlo::side_file_of(recording, vimlo::cursor_side_file_suffix)),
        ",\"points\":" + std::to_string(samples.points.size()));
    return 0;
}

int bare_write_phase(fs::path const& recording, double seconds)
{
    auto samples = simulated_samples(seconds);
    auto const start = Clock::now();
    auto const list = [](std::vector<vimlo::CursorSample> const& from) {
        auto out = nlohmann::json::array();
        for (auto const& s : from)
            out.push_back({ { "t", s.t }, { "x", s.x }, { "y", s.y } });
        return out;
    };
    auto keys = nlohmann::json::array();
    for (auto const& k : samples.keys)
        keys.push_back({ { "label", k.label }, { "t", k.t } });
    nlohmann::json const document { { "clicks", list(samples.clicks) }, { "h", frame_height }, { "keys", keys },
        { "nocursor", true }, { "points", list(samples.points) }, { "w", frame_width } };
    auto path = vimlo::side_file_of(recording, vimlo::cursor_side_file_suffix);
    path += ".bare";
    std::ofstream(path, std::ios::binary) << document.dump();
    double const elapsed = seconds_since(start);
    print_result("bare-write", elapsed, fs::file_size(path), ",\"points\":" + std::to_string(samples.points.size()));
    return 0;
}

int read_phase(fs::path const& recording)
{
    // Read into the render's own record, as the render does, so the document exists once.
    vimlo::StudioFacts facts;
    auto const start = Clock::now();
    facts.side_file = vimlo::read_cursor_side_file(recording.string(), {});
    auto const& side_file = facts.side_file;
    double const parsed = seconds_since(start);
    if (side_file.is_null()) {
        std::fprintf(stderr, "vimlo_bench_cursor: no side file beside %s\n", recording.c_str());
        return 1;
    }

    auto const paths_start = Clock::now();
    auto const size = vimlo::cursor_size(frame_height);
    auto const cursor = vimlo::cursor_path(side_file, 0, 0, vimlo::cursor_tip_offset(size));
    auto const zoom = vimlo::zoom_path(side_file, 0, 0, 1536, 864, frame_width, frame_height);
    double const paths = seconds_since(paths_start);

    // The whole command the render would run with every effect on.
    auto const graph_start = Clock::now();
    vimlo::ExportOptions options;
    options.format = "mp4";
    options.fps = 30;
    options.scale = 1;
    options.quality = 90;
    options.auto_zoom = options.show_clicks = options.show_keys = true;
    options.style = vimlo::ExportStyle { { "gradient", "sunset" }, 10, 24, true };
    facts.ring_image = recording.parent_path() / "ring.png";
    facts.cursor_image = recording.parent_path() / "cursor.png";
    facts.encoder = "libx264";
    facts.range_seconds = 3600;
    auto const arguments = vimlo::studio_arguments(recording, options, recording.parent_path() / "out.mp4", facts);
    double const graph = seconds_since(graph_start);

    std::size_t graph_chars = 0;
    for (auto const& argument : arguments)
        graph_chars += argument.size();
    std::string extra = ",\"parse_seconds\":" + std::to_string(parsed) + ",\"paths_seconds\":" + std::to_string(paths)
        + ",\"graph_seconds\":" + std::to_string(graph) + ",\"cursor_expr_chars\":"
        + std::to_string(cursor ? cursor->x.size() + cursor->y.size() : 0) + ",\"zoom_expr_chars\":"
        + std::to_string(zoom ? zoom->x.size() + zoom->y.size() : 0) + ",\"command_chars\":" + std::to_string(graph_chars);
    print_result("read", seconds_since(start), fs::file_size(vimlo::side_file_of(recording, vimlo::cursor_side_file_suffix)), extra);
    return 0;
}

int bare_read_phase(fs::path const& recording)
{
    auto const path = vimlo::side_file_of(recording, vimlo::cursor_side_file_suffix);
    auto const start = Clock::now();
    auto const value = nlohmann::json::parse(read_text(path), nullptr, false);
    double const elapsed = seconds_since(start);
    if (value.is_discarded())
        return 1;
    print_result("bare-read", elapsed, fs::file_size(path), ",\"points\":" + std::to_string(value["points"].size()));
    return 0;
}

// What the sampler does besides its lists in a take of `seconds`: each sample also added to
// the journal, which is written out every 25 ticks (its half-second).
int journal_write_phase(fs::path const& recording, double seconds)
{
    auto samples = simulated_samples(seconds);
    auto const folder = recording.parent_path();
    fs::remove(folder / vimlo::cursor_journal_name);
    auto const start = Clock::now();
    auto journal = vimlo::CursorJournalWriter::start(folder, { frame_width, frame_height, true });
    if (!journal)
        return 1;
    std::size_t click = 0;
    std::size_t key = 0;
    for (std::size_t i = 0; i < samples.points.size(); ++i) {
        auto const& point = samples.points[i];
        journal->add_point(point);
        if (click < samples.clicks.size() && samples.clicks[click].t == point.t)
            journal->add_click(samples.clicks[click++]);
        if (key < samples.keys.size() && samples.keys[key].t == point.t)
            journal->add_key(samples.keys[key++]);
        if (i % 25 == 24)
            journal->flush();
    }
    journal->flush();
    double const elapsed = seconds_since(start);
    print_result("journal-write", elapsed, fs::file_size(folder / vimlo::cursor_journal_name),
        ",\"points\":" + std::to_string(samples.points.size()));
    return 0;
}

// The sampler's appends to its three lists, each under its own mutex, as it makes them.
int bare_lists_phase(double seconds)
{
    auto samples = simulated_samples(seconds);
    std::mutex points_mutex;
    std::mutex clicks_mutex;
    std::mutex keys_mutex;
    vimlo::InputSamples lists;
    auto const start = Clock::now();
    std::size_t click = 0;
    std::size_t key = 0;
    for (auto const& point : samples.points) {
        {
            std::lock_guard lock(points_mutex);
            lists.points.push_back(point);
        }
        if (click < samples.clicks.size() && samples.clicks[click].t == point.t) {
            std::lock_guard lock(clicks_mutex);
            lists.clicks.push_back(samples.clicks[click++]);
        }
        if (key < samples.keys.size() && samples.keys[key].t == point.t) {
            std::lock_guard lock(keys_mutex);
            lists.keys.push_back(samples.keys[key++]);
        }
    }
    double const elapsed = seconds_since(start);
    print_result("bare-lists", elapsed, 0, ",\"points\":" + std::to_string(lists.points.size()));
    return 0;
}

// What the recovery does with the journal a killed take left: read it back and write the side
// file as the stop would have.
int journal_read_phase(fs::path const& recording)
{
    auto const start = Clock::now();
    auto const journal = vimlo::read_cursor_journal(recording.parent_path());
    double const parsed = seconds_since(start);
    if (!journal)
        return 1;
    auto const& samples = journal->samples;
    if (vimlo::write_cursor_data(recording, frame_width, frame_height, journal->header.nocursor, samples.points,
            samples.clicks, samples.keys).is_error())
        return 1;
    print_result("journal-read", seconds_since(start), fs::file_size(recording.parent_path() / vimlo::cursor_journal_name),
        ",\"parse_seconds\":" + std::to_string(parsed) + ",\"points\":" + std::to_string(samples.points.size()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string const phase = argc > 1 ? argv[1] : "";
    if (argc == 4 && phase == "write")
        return write_phase(argv[2], std::atof(argv[3]));
    if (argc == 4 && phase == "bare-write")
        return bare_write_phase(argv[2], std::atof(argv[3]));
    if (argc == 3 && phase == "read")
        return read_phase(argv[2]);
    if (argc == 3 && phase == "bare-read")
        return bare_read_phase(argv[2]);
    if (argc == 4 && phase == "journal-write")
        return journal_write_phase(argv[2], std::atof(argv[3]));
    if (argc == 3 && phase == "bare-lists")
        return bare_lists_phase(std::atof(argv[2]));
    if (argc == 3 && phase == "journal-read")
        return journal_read_phase(argv[2]);
    std::fprintf(stderr, "usage: vimlo_bench_cursor write|bare-write|journal-write <recording> <seconds> | "
                         "read|bare-read|journal-read <recording> | bare-lists <seconds>\n");
    return 2;
}
