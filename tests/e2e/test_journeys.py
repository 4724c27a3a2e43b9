"""The journeys of a user through the real program, driven in its own web view."""

import time
import unittest
from pathlib import Path

from vimlo_e2e import Journey, Tone, drag, ffprobe, main_window, screen_point, window_geometry

CONTROL_BAR = {"X": 1920 - 328, "Y": 1080 - 88, "WIDTH": 300, "HEIGHT": 60}


def record_with_hud(test, program, active_seconds=(2.0, 2.0)):
    """Records through the record button and the control bar: stretches of active time with a
    pause between them, then stop. Answers the path the editor opened."""
    program.click_text("녹화 시작")
    program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
    program.wait(lambda: main_window() == CONTROL_BAR, 10, f"the control bar is not at the bottom-right: {main_window()}")
    program.screenshot("control-bar")
    for index, seconds in enumerate(active_seconds):
        if index > 0:
            program.click("button[aria-label='재개']")
        time.sleep(seconds)
        if index + 1 < len(active_seconds):
            program.click("button[aria-label='일시정지']")
            program.element("button[aria-label='재개']")
            program.screenshot("paused")
            time.sleep(1.5)
    program.click(".hud-stop")
    program.wait(lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"), 60, "the editor never opened")
    source = program.js("return document.querySelector('[data-screen=EditorScreen] video').src")
    path = program.js("return window.__vimloLastPath || null")
    return source, path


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
        source, _ = record_with_hud(self, program)
        self.assertGreater(time.monotonic() - started, 3)
        program.wait(lambda: main_window()["WIDTH"] >= 880, 10, "the main window never came back")
        program.screenshot("editor")

        played = program.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "const v = document.querySelector('[data-screen=EditorScreen] video');"
            "v.muted = true;"
            "v.play().then(() => setTimeout(() => done([v.currentTime, v.duration, v.videoWidth]), 1500), e => done(String(e)));"
        )
        self.assertIsInstance(played, list, played)
        self.assertGreater(played[0], 0.3)
        self.assertEqual(played[2], 1920)

        recordings = list((self.home / "Videos" / "Vimlo").glob("*.mp4"))
        self.assertEqual(len(recordings), 1, recordings)
        info = ffprobe(recordings[0])
        kinds = sorted(s["codec_type"] for s in info["streams"])
        self.assertEqual(kinds, ["audio", "video"])
        video = next(s for s in info["streams"] if s["codec_type"] == "video")
        self.assertEqual((video["codec_name"], video["width"], video["height"]), ("h264", 1920, 1080))
        # Two stretches of 2 s; the countdown and the pause are not in the file.
        self.assertAlmostEqual(float(info["format"]["duration"]), 4.0, delta=1.2)
        self.assertTrue(recordings[0].with_suffix(".cursor.json").exists() or any(recordings[0].parent.glob("*.cursor.json")))


class RegionRecording(Journey):
    def test_drag_on_the_still_outline_and_region_size(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        program.click_text("영역")
        program.click_text("영역 선택 후 녹화")
        program.element(".region-overlay", timeout=15)
        program.wait(lambda: main_window() == {"X": 0, "Y": 0, "WIDTH": 1920, "HEIGHT": 1080}, 10, f"the overlay does not cover the monitor: {main_window()}")
        still = program.wait(lambda: program.js("const img = document.querySelector('img.region-still'); return img && img.naturalWidth ? [img.src, img.naturalWidth] : null"), 10)
        self.assertIsNotNone(still)
        self.assertEqual(still[1], 1920)
        program.screenshot("overlay")
        drag((401, 301), (1001, 701))
        program.click_text("이 영역 녹화")
        program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
        frame = window_geometry("Vimlo Region")
        program.screenshot("recording-with-outline")
        # The outline window covers the monitor and draws the box around the region.
        self.assertEqual((frame["WIDTH"], frame["HEIGHT"]), (1920, 1080))
        time.sleep(2)
        program.click(".hud-stop")
        program.wait(lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"), 60, "the editor never opened")
        recordings = list((self.home / "Videos" / "Vimlo").glob("*.mp4"))
        self.assertEqual(len(recordings), 1, recordings)
        video = next(s for s in ffprobe(recordings[0])["streams"] if s["codec_type"] == "video")
        self.assertEqual((video["width"], video["height"]), (600, 400))


if __name__ == "__main__":
    unittest.main()
