"""The journeys of a user through the real program, driven in its own web view."""

import os
import subprocess
import time
import unittest
from pathlib import Path

from vimlo_e2e import CONTROL_BAR, Journey, Tone, drag, ffprobe, main_window, screen_point, window_geometry


def hud_seconds(program):
    """The whole seconds the control bar's clock shows."""
    text = program.js("const t = document.querySelector('.hud-time'); return t ? t.textContent : null") or ""
    parts = [int(p) for p in text.split(":") if p.isdigit()]
    return None if len(parts) < 2 else parts[-2] * 60 + parts[-1]


def clock_reaches(program, seconds, timeout=20):
    """Polls closely until the control bar's clock shows `seconds`; answers the moment it was seen."""
    deadline = time.monotonic() + timeout
    while (hud_seconds(program) or 0) < seconds:
        if time.monotonic() > deadline:
            program.screenshot("timeout")
            raise AssertionError(f"the clock never showed {seconds} s")
        time.sleep(0.02)
    return time.monotonic()


def record_with_hud(program, active_seconds=(2.0, 2.0)):
    """Once the record button was pressed, records through the control bar: stretches of active
    time with a pause between them, then stop. Answers the active time the bar's clock counted,
    read off the clock itself: each stretch runs from the moment the clock went on (one second
    before it showed the next whole second) to the pause or stop click."""
    program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
    program.wait(lambda: main_window() == CONTROL_BAR, 10, lambda: f"the control bar is not at the bottom-right: {main_window()}")
    program.screenshot("control-bar")
    active = 0.0
    for index, seconds in enumerate(active_seconds):
        if index > 0:
            program.click("button[aria-label='재개']")
        # The next whole second shows once the clock has run for what the last stretch left
        # to it; the bar refreshes every 0.1 s.
        whole = int(active) + 1
        stretch_start = clock_reaches(program, whole) - (whole - active)
        time.sleep(max(0.0, stretch_start + seconds - time.monotonic()))
        if index + 1 < len(active_seconds):
            program.click("button[aria-label='일시정지']")
            active += time.monotonic() - stretch_start
            program.element("button[aria-label='재개']")
            program.screenshot("paused")
            # Long enough that a pause that still recorded would show in the file's length.
            time.sleep(4)
    program.click(".hud-stop")
    active += time.monotonic() - stretch_start
    program.wait(lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"), 60, "the editor never opened")
    return active


class FirstStart(Journey):
    def test_korean_home_then_english_and_theme_kept(self):
        program = self.start()
        program.wait_text("캡처 모드")
        program.wait_text("전체 화면")
        # The virtual screen's one monitor is listed as the primary one.
        program.wait_text("주 모니터 (1920×1080)")
        program.screenshot("home-korean")

        program.click("button[aria-label='설정']")
        program.click("[role=radio]", "English")
        program.wait(lambda: program.element("[role=radio]", "English").get_attribute("aria-checked") == "true", 5)
        program.wait_text("Theme")
        themes = program.js("return [...document.querySelectorAll('.theme-swatch')].length")
        self.assertGreater(themes, 1)
        program.click(".theme-choice[data-active=false] .theme-swatch")
        theme = program.js("return localStorage.getItem('vimlo.theme')")
        self.assertNotIn(theme, (None, "indigo"))
        self.assertEqual(program.js("return document.documentElement.dataset.theme || null"), theme)
        program.screenshot("english-other-theme")
        program.click("button[aria-label='Home']")
        program.wait_text("Primary monitor")
        program.screenshot("home-english-other-theme")
        program.quit()

        again = self.start()
        again.wait_text("Capture mode")
        self.assertEqual(again.js("return localStorage.getItem('vimlo.theme')"), theme)
        self.assertEqual(again.js("return document.documentElement.dataset.theme || null"), theme)
        again.screenshot("restart-kept")


class RecordFullscreen(Journey):
    def test_countdown_bar_pause_resume_stop_editor_plays(self):
        tone = Tone()
        self.addCleanup(tone.stop)
        program = self.start()
        program.wait_text("녹화 시작")
        program.set_switch("시스템 사운드", True)
        program.click("[role=radio]", "3초")
        started = time.monotonic()
        program.click_text("녹화 시작")
        program.element(".countdown-overlay", timeout=3)
        program.screenshot("countdown")
        # Stretches long enough that losing one could not pass for the grabber's start-up.
        active = record_with_hud(program, (4.0, 4.0))
        self.assertGreater(time.monotonic() - started, 3)
        program.wait(lambda: main_window()["WIDTH"] >= 880, 10, "the main window never came back")
        program.screenshot("editor")

        # The preview plays from the page's own play button.
        program.wait(lambda: program.js("return document.querySelector('[data-screen=EditorScreen] video').readyState") >= 2, 20, "the preview never loaded")
        self.assertEqual(program.js("return document.querySelector('[data-screen=EditorScreen] video').videoWidth"), 1920)
        # The first press plays on a fresh element, which starts in about 1-2 s however long
        # the editor has been open (bench/ measures it against a bare web view); every later
        # press plays at once (about 0.25 s to 0.2 s played). Here 5 s and 3 s, for a loaded
        # machine.
        program.click(".editor-play")
        program.wait(lambda: program.js("return document.querySelector('[data-screen=EditorScreen] video').currentTime") > 0.3, 5, "the preview does not play")
        program.screenshot("editor-playing")
        # The element shown before the first play is gone once the fresh one shows its frames.
        program.wait(lambda: program.js("return document.querySelectorAll('[data-screen=EditorScreen] video').length") == 1, 5, "the element shown before the play stays")
        # The element shown before the first play is gone once the fresh one shows its frames.
        program.wait(lambda: program.js("return document.querySelectorAll('[data-screen=EditorScreen] video').length") == 1, 5, "the element shown before the play stays")
        video = "document.querySelector('[data-screen=EditorScreen] video')"
        program.click(".editor-play")
        program.wait(lambda: program.js(f"return {video}.paused"), 5, "the preview does not pause")
        paused_at = program.js(f"return {video}.currentTime")
        program.click(".editor-play")
        program.wait(lambda: program.js(f"return {video}.currentTime") > paused_at + 0.2, 3, "a later press does not play at once")

        recordings = list((self.home / "Videos" / "Vimlo").glob("*.mp4"))
        self.assertEqual(len(recordings), 1, recordings)
        info = ffprobe(recordings[0])
        kinds = sorted(s["codec_type"] for s in info["streams"])
        self.assertEqual(kinds, ["audio", "video"])
        video = next(s for s in info["streams"] if s["codec_type"] == "video")
        self.assertEqual((video["codec_name"], video["width"], video["height"]), ("h264", 1920, 1080))
        # The countdown and the pause are not in the file, and the file holds what the clock
        # counted: 0.2 s a stretch, and the bar's 0.1 s refresh seen through the driver, whose
        # every look at the clock a loaded machine can delay by half a second more.
        length = float(info["format"]["duration"])
        self.assertAlmostEqual(length, active, delta=2 * 0.2 + 0.6)
        self.assertTrue(Path(f"{recordings[0]}.cursor.json").exists())


# The desktop behind the windows: openbox paints no root window, so the journeys that look at
# what shows through a window paint it themselves.
DESKTOP = (42, 127, 98)


def paint_desktop(colour):
    subprocess.run(["xsetroot", "-solid", "#%02x%02x%02x" % colour], check=True)


def grab_screen(program, name):
    """The screen as x11grab records it (no window laid over it afterwards)."""
    program.shot_counter[0] += 1
    path = program.artifacts / f"{program.shot_counter[0]:02d}-{name}.png"
    subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "x11grab", "-draw_mouse", "0", "-video_size", "1920x1080",
                    "-i", os.environ["DISPLAY"], "-frames:v", "1", str(path)], check=True)
    return path


def near(colour, expected, tolerance=8):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def share_of_colour(video, seconds, colour, size):
    """The share of the pixels of the frame at `seconds` that are this colour."""
    width, height = size
    raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-ss", str(seconds), "-i", str(video), "-frames:v", "1",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    pixels = [raw[i:i + 3] for i in range(0, width * height * 3, 3)]
    # The encoder's colour conversion moves a flat colour by a step or two.
    return sum(1 for p in pixels if near(p, colour, 12)) / max(1, len(pixels))


class RegionRecording(Journey):
    def test_drag_on_the_still_outline_and_region_size(self):
        paint_desktop(DESKTOP)
        self.addCleanup(paint_desktop, (0, 0, 0))
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        program.click_text("영역")
        program.click_text("영역 선택 후 녹화")
        program.element(".region-overlay", timeout=15)
        program.wait(lambda: main_window() == {"X": 0, "Y": 0, "WIDTH": 1920, "HEIGHT": 1080}, 10, lambda: f"the overlay does not cover the monitor: {main_window()}")
        still = program.wait(lambda: program.js("const img = document.querySelector('img.region-still'); return img && img.naturalWidth ? [img.src, img.naturalWidth] : null"), 10)
        self.assertIsNotNone(still)
        self.assertEqual(still[1], 1920)
        program.screenshot("overlay")
        drag((401, 301), (1001, 701))
        program.click_text("이 영역 녹화")
        program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
        frame = window_geometry("Vimlo Region")
        # Nothing composites here, so no corner of the bar may be left transparent (black).
        self.assertEqual(program.js("return document.documentElement.dataset.composited"), "false")
        self.assertEqual(program.js("return getComputedStyle(document.querySelector('.hud')).borderTopLeftRadius"), "0px")
        # The outline window paints a moment after it is shown.
        deadline = time.monotonic() + 10
        shot = grab_screen(program, "recording-with-outline")
        while sum(pixel(shot, 398, 500)) <= 200 and time.monotonic() < deadline:
            time.sleep(0.3)
            shot.unlink()
            program.shot_counter[0] -= 1
            shot = grab_screen(program, "recording-with-outline")
        # The outline window covers the monitor and draws the box just outside the region
        # (401, 301, 600 by 400); what x11grab records of the region is the desktop behind it.
        self.assertEqual((frame["WIDTH"], frame["HEIGHT"]), (1920, 1080))
        for outside in ((398, 500), (1003, 500), (700, 298), (700, 703)):
            self.assertGreater(sum(pixel(shot, *outside)), 200, f"no outline at {outside}")
        for seen in ((402, 500), (700, 302), (700, 500), (200, 200), (1500, 500)):
            self.assertTrue(near(pixel(shot, *seen), DESKTOP), f"the desktop does not show at {seen}: {pixel(shot, *seen)}")
        time.sleep(3)
        program.click(".hud-stop")
        program.wait(lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"), 60, "the editor never opened")
        self.assertEqual(program.js("return getComputedStyle(document.querySelector('.app-shell')).borderTopLeftRadius"), "0px")
        recordings = list((self.home / "Videos" / "Vimlo").glob("*.mp4"))
        self.assertEqual(len(recordings), 1, recordings)
        info = ffprobe(recordings[0])
        video = next(s for s in info["streams"] if s["codec_type"] == "video")
        self.assertEqual((video["width"], video["height"]), (600, 400))
        # The whole recording shows the desktop, not only its first frames (the pointer may
        # be in it).
        length = float(info["format"]["duration"])
        for at in (0.2, length / 2, max(0.2, length - 0.3)):
            self.assertGreater(share_of_colour(recordings[0], at, DESKTOP, (600, 400)), 0.97, f"the frame at {at:.1f} s is not the desktop")


PROGRESS_WATCH = """
window.__progressSeen = [];
new MutationObserver(() => {
  for (const bar of document.querySelectorAll('[role=progressbar]')) {
    const value = Number(bar.getAttribute('aria-valuenow'));
    const seen = window.__progressSeen;
    if (seen[seen.length - 1] !== value) seen.push(value);
  }
}).observe(document.body, {subtree: true, childList: true, attributes: true, attributeFilter: ['aria-valuenow']});
"""


def duration(info):
    return float(info["format"]["duration"])


class EditorExport(Journey):
    def test_trim_effects_gif_and_webm_with_progress(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        program.click_text("녹화 시작")
        program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
        program.wait(lambda: main_window() == CONTROL_BAR, 10, lambda: f"the control bar is not at the bottom-right: {main_window()}")
        # Moves and clicks on the desktop give the cursor track and the click rings something.
        for x, y in ((300, 300), (900, 500), (1400, 300), (700, 800), (1000, 200), (500, 600)):
            xdotool_moves_and_clicks(x, y)
            time.sleep(0.8)
        program.click(".hud-stop")
        program.wait(lambda: program.js("const v = document.querySelector('[data-screen=EditorScreen] video'); return !!v && v.duration > 0"), 60, "the editor never loaded the recording")
        recording = next((self.home / "Videos" / "Vimlo").glob("*.mp4"))
        length = duration(ffprobe(recording))

        # Trim a quarter off the start by dragging the start handle over the timeline.
        handle = program.element(".trim-handle[data-handle=start]")
        timeline = program.element(".editor-timeline")
        drag(screen_point(program, handle), screen_point(program, timeline, 0.25, 0.5))
        start_percent = program.js("return parseFloat(document.querySelector('.trim-handle[data-handle=start]').style.left)")
        self.assertAlmostEqual(start_percent, 25, delta=3)

        program.set_switch("자동 줌", True)
        program.click(".background-tile[title=aurora]")
        padding = program.js("for (const s of document.querySelectorAll('.slider')) if (s.innerText.includes('여백')) return s.querySelector('input'); return null")
        xdotool_click(*screen_point(program, padding, 0.5, 0.5))
        program.wait(lambda: program.js("for (const s of document.querySelectorAll('.slider')) if (s.innerText.includes('여백')) return Number(s.querySelector('input').value); return 0") > 0, 5, "the padding did not change")
        program.screenshot("editor-effects")

        exported = {}
        for label, fmt, suffix in (("GIF", "GIF", ".gif"), ("WebM", "WEBM", ".webm")):
            program.js(PROGRESS_WATCH)
            program.click_text(label, "button")
            program.wait(lambda: program.js("return !!document.querySelector('[role=progressbar]')"), 10, "no progress bar")
            # The window keeps painting while the back end exports: catch the bar part-way.
            program.wait(
                lambda: f"{fmt} 저장됨" in program.body_text()
                or 0 < program.js("const b = document.querySelector('[role=progressbar]'); return b ? Number(b.getAttribute('aria-valuenow')) : 0") < 100,
                300,
            )
            program.screenshot(f"exporting-{suffix[1:]}")
            program.wait(lambda: f"{fmt} 저장됨" in program.body_text(), 300, f"the {fmt} export never finished")
            program.screenshot(f"exported-{suffix[1:]}")
            seen = program.js("return window.__progressSeen")
            self.assertTrue(any(0 < value < 100 for value in seen), f"the bar never moved between 0 and 100: {seen}")
            self.assertEqual(program.js("return document.querySelector('.editor-result-chip').dataset.ok"), "true")
            program.element(".editor-result button")
            exported[suffix] = next((self.home / "Videos" / "Vimlo").glob(f"*{suffix}"))

        kept = length * 0.75
        gif = ffprobe(exported[".gif"])
        self.assertEqual(gif["streams"][0]["codec_name"], "gif")
        self.assertAlmostEqual(duration(gif), kept, delta=0.6)
        webm = ffprobe(exported[".webm"])
        codecs = {s["codec_type"]: s["codec_name"] for s in webm["streams"]}
        self.assertEqual(codecs["video"], "vp9")
        self.assertAlmostEqual(duration(webm), kept, delta=0.6)

        # The padding shows the aurora gradient around the video: its top-left corner is an
        # indigo, not the black of a recording of the bare X screen.
        frame = self.artifacts / "webm-frame.png"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "1", "-i", str(exported[".webm"]), "-frames:v", "1", str(frame)], check=True)
        r, g, b = pixel(frame, 4, 4)
        self.assertGreater(b, 150, (r, g, b))
        self.assertGreater(b, r, (r, g, b))


def xdotool_moves_and_clicks(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def xdotool_click(x, y):
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def pixel(png, x, y):
    """The 8-bit red, green and blue of one pixel of a picture."""
    out = subprocess.run(
        ["convert", str(png), "-format", f"%[fx:int(255*p{{{x},{y}}}.r)],%[fx:int(255*p{{{x},{y}}}.g)],%[fx:int(255*p{{{x},{y}}}.b)]", "info:"],
        capture_output=True, text=True, check=True,
    ).stdout
    return tuple(int(v) for v in out.split(","))


if __name__ == "__main__":
    unittest.main()
