/*
 * Starts the ffmpeg child that records one webcam segment and hands back the process with its
 * file, or nothing when no webcam is to be had. One overload lists the cameras itself under a time
 * limit; the other works from a list its caller already holds, and watches the new child briefly
 * before trusting it.
 */
#include "recorder/webcam_capture.h"

#include "ffmpeg/encoder.h"
#include "ffmpeg/locate.h"
#include "recorder/capture_args.h"
#include "recorder/platform_capture_args.h"

#include <fmt/format.h>

#include <future>
#include <memory>
#include <thread>

namespace vimlo {

using namespace std::chrono_literals;

std::vector<platform::VideoDevice> list_webcams_within(std::chrono::milliseconds deadline,
    std::function<std::vector<platform::VideoDevice>()> list)
{
    // Shared because the detached worker may set its answer after this function has returned. The
    // future of a plain promise does not block when destroyed, unlike one from std::async.
    auto answer = std::make_shared<std::promise<std::vector<platform::VideoDevice>>>();
    auto future = answer->get_future();
    // The worker owns its end of the channel; it is not joined, so a device that hangs
    // holds up only the worker.
    std::thread([answer, list = std::move(list)] { answer->set_value(list()); }).detach();
    if (future.wait_for(deadline) != std::future_status::ready)
        return {};
    return future.get();
}

std::optional<CaptureSegment> start_webcam_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index, std::vector<platform::VideoDevice> const& cameras)
{
    if (!settings.webcam_enabled)
        return std::nullopt;
    std::vector<std::string> names;
    for (auto const& camera : cameras)
        names.push_back(camera.name);
    auto const chosen = pick_webcam(names, settings.webcam_device_id);
    if (!chosen)
        return std::nullopt;
    // Back from the chosen name to its device; of two cameras with the same name the first is
    // taken.
    auto const camera = std::find_if(cameras.begin(), cameras.end(), [&](auto const& c) { return c.name == *chosen; });

    auto command = ffmpeg_command();
    if (command.is_error())
        return std::nullopt;
    // Index 7 gives cam-007.mp4. keep_only_what_is_left recognises segments by the "cam-" prefix,
    // so the two must change together.
    auto const segment = session_dir / fmt::format("cam-{:03}.mp4", index);
    command.value().args(webcam_capture_args(platform::camera_input(), *camera,
        { .encoder = h264_encoder(), .encoder_args = encoder_quality_args(h264_encoder()), .segment = segment }));
    auto process = CaptureProcess::spawn(command.release_value(), platform::Stdio::null());
    if (process.is_error())
        return std::nullopt;
    std::this_thread::sleep_for(350ms);
    auto status = process.value().try_wait();
    // A value means the child has already ended, whatever its exit code. A status that cannot be
    // read counts as still running.
    if (status.is_ok() && status.value()) {
        std::error_code ignored;
        // The child may have ended before creating the file, so a failed removal is ignored.
        std::filesystem::remove(segment, ignored);
        return std::nullopt;
    }
    return CaptureSegment { process.release_value(), segment };
}

std::optional<CaptureSegment> start_webcam_segment(CaptureSettings const& settings, std::filesystem::path const& session_dir,
    std::uint32_t index)
{
    // Tested before the cameras are listed, so a disabled webcam never costs the wait of up to
    // three seconds.
    if (!settings.webcam_enabled)
        return std::nullopt;
    return start_webcam_segment(settings, session_dir, index, list_webcams_within(3s));
}

} // namespace vimlo
