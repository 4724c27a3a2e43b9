/*
 * Checks the steps around an ffmpeg run that need no ffmpeg: fitting a rectangle to a monitor,
 * building argument lists for screen, webcam and screenshot capture, and reading camera names from
 * a device listing. Inputs are plain values, so no screen or camera is touched. A rectangle
 * becomes a MonitorCrop through crop_on_monitor, and the ddagrab and monitor-wide x11grab builders
 * turn such a crop into a filter; the gdigrab and region builders take a rectangle directly. Lists
 * are compared element by element, so even a harmless reordering of options fails a test.
 */
#include "recorder/capture_args.h"

#include "ffmpeg/screenshot.h"
#include "support/fake_program.h"

#include <gtest/gtest.h>

namespace vimlo {
namespace {

using Args = std::vector<std::string>;

// The monitors meet at x = 1920 and differ in height, which lets the cases land on a shared edge
// and in the empty space below the first one.
std::vector<MonitorInfo> const two_monitors {
    { "0", "left", 1920, 1080, 0, 0, true },
    { "1", "right", 2560, 1440, 1920, 0, false },
};

struct CropCase {
    // Also the source of the test's name through case_name_from, so two cases must not share it.
    char const* what;
    ScreenRect clipped;
    // Monitor number, that monitor's desktop bounds, then offset and size. The offset counts from
    // the monitor's corner: desktop x 2000 on a monitor starting at 1920 is 80.
    MonitorCrop crop;
};

class CropOnMonitor : public testing::TestWithParam<CropCase> { };

TEST_P(CropOnMonitor, CropsTheMonitorThatHoldsTheCentre)
{
    EXPECT_EQ(crop_on_monitor(GetParam().clipped, two_monitors), GetParam().crop);
}

// The centre picks the monitor: 1800 + 1000 / 2 = 2300 lies on the second, so the 120 pixels left
// of 1920 go and 880 remain. With no monitor under the centre the first is used, and a start past
// its edge keeps its offset of 1200 with a height of 2. For x 1900 and width 40 the centre is
// exactly 1920, which counts as the right monitor. The last two cases push a centre or far edge
// beyond 32 bits, so those sums need a wider type than int.
INSTANTIATE_TEST_SUITE_P(Rects, CropOnMonitor,
    testing::Values(
        CropCase { "centre on the second monitor", { 2000, 100, 800, 600 },
            { 1, { 1920, 0, 2560, 1440 }, 80, 100, 800, 600 } },
        CropCase { "starting left of the monitor is cut at its edge", { 1800, 0, 1000, 400 },
            { 1, { 1920, 0, 2560, 1440 }, 0, 0, 880, 400 } },
        CropCase { "centre on no monitor counts against the first", { 0, 1200, 400, 200 },
            { 0, { 0, 0, 1920, 1080 }, 0, 1200, 400, 2 } },
        CropCase { "odd room is evened", { 1000, 1000, 1000, 200 }, { 0, { 0, 0, 1920, 1080 }, 1000, 1000, 920, 80 } },
        CropCase { "the shared edge belongs to the right monitor", { 1900, 0, 40, 40 },
            { 1, { 1920, 0, 2560, 1440 }, 0, 0, 20, 40 } },
        CropCase { "the farthest corner gives two pixels there", { 2147483647, 2147483647, 2, 2 },
            { 0, { 0, 0, 1920, 1080 }, 2147483647, 2147483647, 2, 2 } },
        CropCase { "the widest rectangle is cut to the monitor", { 1900, 0, 2147483647, 2147483647 },
            { 0, { 0, 0, 1920, 1080 }, 1900, 0, 20, 1080 } }),
    [](auto const& info) { return test::case_name_from(info.param.what); });

// Shared by the screen capture tests and const, so a test that needs other settings changes a
// copy.
ScreenCaptureArgs const capture { .fps = 30,
    .pointer = MousePointer::Hidden,
    .encoder = "libx264",
    .encoder_args = { "-preset", "veryfast", "-crf", "21" },
    .segment = "C:\\Users\\me\\Videos\\Vimlo\\.vimlo-session-20260101-120000\\seg-000.mp4" };

TEST(CaptureArgs, DesktopDuplicationGrabsTheOutputAndCrops)
{
    MonitorCrop const crop { 1, { 1920, 0, 2560, 1440 }, 80, 100, 800, 600 };
    // ddagrab delivers frames in GPU memory, so hwdownload and format=bgra have to come before
    // crop, which works on ordinary frames. The scale step rounds both sides down to even numbers,
    // as yuv420p halves them for colour. The fragmented MP4 flags, with a fragment length of
    // 1000000 microseconds, keep what is already written playable if ffmpeg dies before it can
    // finish the file.
    EXPECT_EQ(ddagrab_capture_args(crop, capture),
        (Args { "-y", "-hide_banner", "-loglevel", "warning", "-f", "lavfi", "-i", "ddagrab=output_idx=1:framerate=30:draw_mouse=0",
            "-vf", "hwdownload,format=bgra,crop=800:600:80:100,scale=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264", "-preset",
            "veryfast", "-crf", "21", "-pix_fmt", "yuv420p",
            "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            "-flush_packets", "1", capture.segment.string() }));
}

TEST(CaptureArgs, GdiGrabsTheRectangle)
{
    auto drawn = capture;
    drawn.pointer = MousePointer::Drawn;
    drawn.encoder = "h264_nvenc";
    drawn.encoder_args = { "-preset", "p5", "-rc", "vbr", "-cq", "21" };
    // The negative offset must come through unchanged, since a monitor left of the primary one has
    // negative desktop coordinates. No crop is needed because gdigrab takes only the rectangle.
    EXPECT_EQ(gdigrab_capture_args({ -1920, 0, 1280, 720 }, drawn),
        (Args { "-y", "-hide_banner", "-loglevel", "warning", "-f", "gdigrab", "-framerate", "30", "-draw_mouse", "1", "-offset_x",
            "-1920", "-offset_y", "0", "-video_size", "1280x720", "-i", "desktop", "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2",
            "-c:v", "h264_nvenc", "-preset", "p5", "-rc", "vbr", "-cq", "21", "-pix_fmt", "yuv420p",
            "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            "-flush_packets", "1", capture.segment.string() }));
}

TEST(CaptureArgs, X11GrabsTheMonitorAndCropsOrTheRectangleItself)
{
    auto const segment = capture.segment.string();
    // The whole monitor is grabbed at 1920,0 and the crop cuts 80,100 out of it. The grab options
    // stand before -i, because ffmpeg applies options to the next file named.
    EXPECT_EQ(x11grab_monitor_capture_args(":7", { 1, { 1920, 0, 2560, 1440 }, 80, 100, 800, 600 }, capture),
        (Args { "-y", "-hide_banner", "-loglevel", "info", "-nostats", "-f", "x11grab", "-use_wallclock_as_timestamps", "1",
            "-framerate", "30", "-draw_mouse", "0", "-video_size", "2560x1440", "-i", ":7+1920,0", "-vf",
            "crop=800:600:80:100,scale=trunc(iw/2)*2:trunc(ih/2)*2", "-fps_mode", "passthrough", "-c:v",
            "libx264", "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p",
            "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            "-flush_packets", "1", segment }));
    // The same desktop area as above, 1920 + 80 = 2000, now grabbed directly, so size and offset
    // move into the input and the crop filter disappears.
    EXPECT_EQ(x11grab_region_capture_args(":7", { 2000, 100, 800, 600 }, capture),
        (Args { "-y", "-hide_banner", "-loglevel", "info", "-nostats", "-f", "x11grab", "-use_wallclock_as_timestamps", "1",
            "-framerate", "30", "-draw_mouse", "0", "-video_size", "800x600", "-i", ":7+2000,100", "-vf",
            "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-fps_mode", "passthrough", "-c:v", "libx264",
            "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p",
            "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000",
            "-flush_packets", "1", segment }));
}

TEST(CaptureArgs, WebcamsThroughDirectShowAndVideo4Linux)
{
    WebcamCaptureArgs const webcam { "libx264", { "-preset", "veryfast", "-crf", "21" }, "/s/cam-002.mp4" };
    // The space in the camera name needs no quoting, as the name travels inside one list element
    // and not through a shell.
    EXPECT_EQ(dshow_webcam_capture_args("Integrated Camera", webcam),
        (Args { "-y", "-hide_banner", "-loglevel", "warning", "-f", "dshow", "-rtbufsize", "128M", "-i", "video=Integrated Camera",
            "-c:v", "libx264", "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p", "-vf",
            "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-bf", "0", "-f", "mp4", "-movflags", "+frag_keyframe+empty_moov+default_base_moof",
            "-frag_duration", "1000000", "-flush_packets", "1", "/s/cam-002.mp4" }));
    EXPECT_EQ(v4l2_webcam_capture_args("/dev/video2", webcam),
        (Args { "-y", "-hide_banner", "-loglevel", "warning", "-f", "v4l2", "-i", "/dev/video2", "-c:v", "libx264", "-preset",
            "veryfast", "-crf", "21", "-pix_fmt", "yuv420p", "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2", "-bf", "0", "-f", "mp4", "-movflags",
            "+frag_keyframe+empty_moov+default_base_moof", "-frag_duration", "1000000", "-flush_packets", "1",
            "/s/cam-002.mp4" }));
}

TEST(CaptureArgs, ScreenshotsGrabOneFrame)
{
    // One frame is taken, and -update 1 makes the image writer treat the name as a single file
    // rather than a numbered series.
    EXPECT_EQ(gdigrab_screenshot_args(ScreenRect { -1920, 0, 1920, 1080 }, "C:\\p\\shot.png"),
        (Args { "-y", "-hide_banner", "-loglevel", "error", "-f", "gdigrab", "-framerate", "1", "-offset_x", "-1920", "-offset_y",
            "0", "-video_size", "1920x1080", "-i", "desktop", "-frames:v", "1", "-update", "1", "C:\\p\\shot.png" }));
    // Without a rectangle the offset and size options are left out, and gdigrab then takes the
    // whole desktop.
    EXPECT_EQ(gdigrab_screenshot_args(std::nullopt, "shot.png"),
        (Args { "-y", "-hide_banner", "-loglevel", "error", "-f", "gdigrab", "-framerate", "1", "-i", "desktop", "-frames:v", "1", "-update",
            "1", "shot.png" }));
    EXPECT_EQ(x11grab_screenshot_args(":3", ScreenRect { 960, 0, 960, 1080 }, "/p/shot.png"),
        (Args { "-y", "-hide_banner", "-loglevel", "error", "-f", "x11grab", "-framerate", "1", "-video_size", "960x1080", "-i",
            ":3+960,0", "-frames:v", "1", "-update", "1", "/p/shot.png" }));
}

TEST(WebcamNames, AreTheQuotedNamesOfTheVideoLines)
{
    // Covers both line endings, a name with quotes inside, an empty name, an audio device, an
    // alternative name and a line with no device.
    std::string const listing = "[dshow @ 0000] \"Integrated Camera\" (video)\r\n"
                                "[dshow @ 0000]   Alternative name \"@device_pnp_\\\\?\\usb#vid\"\r\n"
                                "[dshow @ 0000] \"Microphone (Realtek)\" (audio)\r\n"
                                "[dshow @ 0000] \"OBS \"Virtual\" Camera\" (video)\n"
                                "[dshow @ 0000] \"\" (video)\n"
                                "dummy: Immediate exit requested\n";
    // A name runs from the first quote to the last one before the (video) mark, so the inner
    // quotes of the OBS line survive. The empty name is dropped.
    EXPECT_EQ(dshow_video_device_names(listing), (Args { "Integrated Camera", "OBS \"Virtual\" Camera" }));
}

TEST(WebcamNames, TheWantedCameraWhenListedElseTheFirst)
{
    Args const names { "Integrated Camera", "USB Camera" };
    EXPECT_EQ(pick_webcam(names, "USB Camera"), "USB Camera");
    // Matching is case-sensitive: the lower-case spelling finds nothing and falls back to the
    // first camera.
    EXPECT_EQ(pick_webcam(names, "usb camera"), "Integrated Camera");
    EXPECT_EQ(pick_webcam(names, std::nullopt), "Integrated Camera");
    // An empty list has no first camera to fall back on, so the result is empty even though a name
    // was asked for.
    EXPECT_EQ(pick_webcam({}, "USB Camera"), std::nullopt);
}

} // namespace
} // namespace vimlo
