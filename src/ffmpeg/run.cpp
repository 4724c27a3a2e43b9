/*
 * Runs ffmpeg commands to their end and turns a failed start or a failing exit into an error
 * holding the last line of ffmpeg's diagnostics. One way collects the output whole; the other
 * reads progress lines from stdout while a second thread drains stderr, and maps each onto the
 * run's share of the export. The ExportProgress passed in carries the place among the passes from
 * one run to the next, so the runs of an export go one after another.
 */
#include "ffmpeg/run.h"

#include "ffmpeg/diagnostics_text.h"
#include "lib/decimal_text.h"
#include "lib/utf8.h"

#include <cstdint>
#include <fmt/format.h>
#include <future>
#include <thread>
#include <variant>

namespace vimlo {

// Takes off one line ending before the search, so "a\r\nb\r\n" gives "b".
std::string last_line_or_unknown(std::string_view text)
{
    if (text.empty())
        return "알 수 없는 오류";
    if (text.ends_with('\n'))
        text.remove_suffix(1);
    auto const start = text.rfind('\n');
    std::string_view line = start == std::string_view::npos ? text : text.substr(start + 1);
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return std::string(line);
}

AppError start_failure(platform::SpawnError const& error)
{
    if (error.program_not_found())
        return AppError::ffmpeg_not_found();
    return error.to_io();
}

namespace {

AppError processing_failure(std::string_view detail_source)
{
    return AppError::message(fmt::format("ffmpeg 처리 실패: {}", last_line_or_unknown(detail_source)));
}

// With `base` 0.5, `step` 0.5 and a duration of 10, out_time_us=5000000 is 5 seconds, fraction
// 0.5, and reports 0.75.
void handle_progress_line(ExportProgress& progress, std::string_view line, float base, float step)
{
    constexpr std::string_view out_time = "out_time_us=";
    if (line.size() >= out_time.size() && line.starts_with(out_time)) {
        auto const value = parse_signed_decimal(trim_ascii_space(line.substr(out_time.size())));
        // A value that is no number or is negative reports nothing, nor does a duration of 0,
        // which cannot be divided by.
        if (value && progress.duration > 0 && *value >= 0) {
            double const seconds = static_cast<double>(*value) / 1'000'000.0;
            float const fraction = static_cast<float>(std::min(seconds / progress.duration, 1.0));
            report_progress(progress, base + fraction * step);
        }
        return;
    }
    // Fills the run's share even where the media written came out shorter than `duration`.
    if (line == "progress=end")
        report_progress(progress, base + step);
}

Result<void> run_with_progress(ExportProgress& progress, platform::Command command, float base, float step)
{
    command.args({ "-progress", "pipe:1", "-nostats" });
    auto const arguments = command.arguments();
    command.set_stdin(platform::Stdio::null());
    command.set_stdout(platform::Stdio::pipe());
    command.set_stderr(platform::Stdio::pipe());
    auto spawned = command.spawn();
    if (auto* error = std::get_if<platform::SpawnError>(&spawned))
        return start_failure(*error);
    auto& child = std::get<platform::ChildProcess>(spawned);

    // Drained on its own thread so that a child that writes much diagnostic text never
    // stalls on a full pipe while its progress is read here.
    std::packaged_task<std::string(platform::FileDescriptor)> drain([](platform::FileDescriptor pipe) {
        auto text = pipe.read_to_end();
        // Unreadable or non-UTF-8 diagnostics become empty text, so only the detail of a failure
        // is lost.
        if (text.is_error() || !is_valid_utf8(text.value()))
            return std::string();
        return text.release_value();
    });
    auto drained = drain.get_future();
    std::thread drain_thread(std::move(drain), child.take_stderr());

    {
        platform::LineReader lines(child.take_stdout());
        while (auto line = lines.next_line()) {
            // Leaving the loop closes the pipe before wait(), so a child with more to write cannot
            // block on it for good.
            if (!is_valid_utf8(*line))
                break;
            handle_progress_line(progress, trim_ascii_space(*line), base, step);
        }
    } // the reader closes the progress pipe here

    auto status = child.wait();
    if (status.is_error()) {
        // Destroying a thread neither joined nor detached would terminate the program.
        drain_thread.detach(); // it ends by itself when the pipe closes
        return status.release_error();
    }
    drain_thread.join();
    std::string const diagnostics = drained.get();
    if (status.value().success())
        return {};
    return processing_failure(without_held_paths(diagnostics, arguments));
}

} // namespace

Result<void> run_ffmpeg(platform::Command command)
{
    // Copied before the run, for taking the held paths out of a failure's text.
    auto const arguments = command.arguments();
    command.set_stdin(platform::Stdio::null());
    command.set_stdout(platform::Stdio::null());
    command.set_stderr(platform::Stdio::pipe());
    auto outcome = command.output();
    if (auto* error = std::get_if<platform::SpawnError>(&outcome))
        return start_failure(*error);
    auto& output = std::get<platform::Output>(outcome);
    if (output.status.is_error())
        return output.status.release_error();
    if (output.status.value().success())
        return {};
    return processing_failure(without_held_paths(utf8_lossy(output.stderr_bytes), arguments));
}

Result<void> run_ffmpeg_with_progress(ExportProgress& progress, platform::Command command)
{
    float const pass = progress.pass;
    float const base = pass / progress.passes;
    float const step = 1.0f / progress.passes;
    auto result = run_with_progress(progress, std::move(command), base, step);
    // Moves on after a failure too; with 2 passes, the first run ends at 0.5 and the next starts
    // there.
    progress.pass = pass + 1.0f;
    report_progress(progress, base + step);
    return result;
}

} // namespace vimlo
