/*
 * Settles on one H.264 encoder per process and supplies its quality settings. ffmpeg's own listing
 * narrows down the hardware candidates, a one-frame test encode decides among them, and libx264 is
 * what remains when none passes. The result sits in a function-local static, so the background
 * thread and later callers share a single choice.
 */
#include "ffmpeg/encoder.h"

#include "ffmpeg/locate.h"
#include "lib/utf8.h"

#include <chrono>
#include <thread>
#include <variant>

namespace vimlo {

std::vector<std::string> encoder_quality_args(std::string_view encoder)
{
    if (encoder == "h264_qsv")
        return { "-global_quality", "21" };
    if (encoder == "h264_amf")
        return { "-quality", "balanced", "-rc", "cqp", "-qp_p", "23" };
    if (encoder == "h264_nvenc")
        return { "-preset", "p5", "-rc", "vbr", "-cq", "21" };
    return { "-preset", "veryfast", "-crf", "21" };
}

std::string choose_h264_encoder(std::string_view listing, std::function<bool(std::string const&)> const& encodes)
{
    // The array order is the preference. If the listing names h264_qsv and h264_amf and the
    // h264_qsv test fails, h264_amf is tested next; a name not in the listing costs no test run.
    for (char const* candidate : { "h264_nvenc", "h264_qsv", "h264_amf" }) {
        if (listing.find(candidate) != std::string_view::npos && encodes(candidate))
            return candidate;
    }
    // An empty listing, as when ffmpeg is not found, also ends here, without a test encode.
    return "libx264";
}

bool encoder_works(std::string const& encoder)
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return false;
    auto& test = command.value();
    test.args({ "-hide_banner", "-loglevel", "error", "-f", "lavfi", "-i", "color=c=black:s=256x256:r=30:d=1",
        "-frames:v", "1", "-c:v", encoder });
    // The test carries the same quality arguments as the real encodes, so an encoder that rejects
    // one of them fails here instead of during a recording.
    test.args(encoder_quality_args(encoder));
    test.args({ "-pix_fmt", "yuv420p", "-f", "null", "-" });
    auto spawned = test.spawn();
    auto* child = std::get_if<platform::ChildProcess>(&spawned);
    if (!child)
        return false;
    using namespace std::chrono_literals;
    auto status = child->wait_for(5s, 20ms);
    if (status.is_ok() && status.value())
        return status.value()->success();
    // A driver that hangs counts as not working.
    child->kill();
    (void)child->wait();
    return false;
}

namespace {

std::string encoder_listing()
{
    auto command = ffmpeg_command();
    if (command.is_error())
        return {};
    auto& listing = command.value();
    listing.args({ "-hide_banner", "-encoders" });
    listing.set_stdout(platform::Stdio::pipe());
    listing.set_stderr(platform::Stdio::pipe());
    auto outcome = listing.output();
    auto* output = std::get_if<platform::Output>(&outcome);
    return output ? utf8_lossy(output->stdout_bytes) : std::string();
}

} // namespace

std::string const& h264_encoder()
{
    static std::string const encoder = choose_h264_encoder(encoder_listing(), encoder_works);
    return encoder;
}

void choose_h264_encoder_in_background()
{
    // Detached: the program may end while the choice runs; its test encodes end with it.
    std::thread([] { (void)h264_encoder(); }).detach();
}

} // namespace vimlo
