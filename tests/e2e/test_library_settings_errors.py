"""Journeys through the library, the hotkey settings and the errors a user can meet."""

import json
import os
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path
from urllib.parse import quote

from vimlo_e2e import BUILD, Journey, main_window, search_windows, xdotool

# The home screen's record button, in each of the labels it can have.
RECORD = "button.record-button"
# The size the main window has on the home screen (it is restored after a failed start).
HOME_WINDOW = {"WIDTH": 880, "HEIGHT": 600}

FFMPEG_NOT_FOUND = "ffmpeg를 찾을 수 없습니다. ffmpeg 패키지를 설치하거나 실행 파일 옆에 두세요."
REGION_TOO_SMALL = "선택한 영역이 너무 작습니다. 더 넓은 영역을 선택하세요."


def recordings(home):
    return sorted((home / "Videos" / "Vimlo").glob("vimlo-*.mp4"))


def screenshots(home):
    return sorted((home / "Pictures" / "Vimlo").glob("vimlo-shot-*.png"))


def capture_began(home):
    """Whether ffmpeg has written the header of the running recording's screen segment, which it
    does once the first frame has been grabbed and encoded."""
    return any(segment.stat().st_size > 0 for segment in (home / "Videos" / "Vimlo").glob(".vimlo-session-*/seg-*.mp4"))


def record_once(program, seconds=1.5):
    """One recording through the record button (countdown off) and the control bar's stop
    button; answers the new file once the editor has opened on it and the home is back."""
    before = set(recordings(program.home))
    program.click(RECORD, "녹화 시작")
    program.wait(lambda: program.js("return !!document.querySelector('.hud-stop')"), 15, "the control bar never showed")
    # The control bar shows before the capture starts; on a busy machine ffmpeg may take a while
    # to grab its first frame, and a stop before it leaves nothing to save.
    program.wait(lambda: capture_began(program.home), 30, "the screen capture never began")
    time.sleep(seconds)
    program.click(".hud-stop")
    program.wait(
        lambda: program.js("return !!document.querySelector('[data-screen=EditorScreen] video')"),
        60,
        lambda: f"the editor never opened; the page shows:\n{program.body_text()}",
    )
    made = set(recordings(program.home)) - before
    if len(made) != 1:
        raise AssertionError(f"one recording expected, the folder gained {sorted(made)}")
    program.click(".editor-back")
    program.element(RECORD)
    return made.pop()


def error_banner(program, timeout=20):
    """The text of the error banner, once it shows."""
    return program.element(".banner-error .banner-text", timeout=timeout).text


def home_window_back(program):
    program.wait(
        lambda: {k: main_window()[k] for k in HOME_WINDOW} == HOME_WINDOW,
        10,
        lambda: f"the main window did not come back: {main_window()}",
    )


def focus_main_window():
    """Gives the main window the keyboard focus, so that typed keys reach its web view."""
    ids = search_windows("--onlyvisible", "--name", "^Vimlo$")
    if not ids:
        raise AssertionError("the main window is not on the screen")
    xdotool("windowactivate", "--sync", ids[0])


def listen_to_hotkeys(program):
    """Keeps every "vimlo://hotkey" action the page receives in window.__hotkeys."""
    program.js("window.__hotkeys = []; window.vimlo.listen('vimlo://hotkey', (action) => window.__hotkeys.push(action));")


def hotkeys_heard(program):
    return program.js("return window.__hotkeys.slice()")


def hotkey_caps(program, label):
    """The keycaps the hotkey row with the given label shows (or its capture text)."""
    return program.js(
        "for (const row of document.querySelectorAll('.hotkey-row')) {"
        "  if (row.querySelector('span').innerText.trim() !== arguments[0]) continue;"
        "  const caps = [...row.querySelectorAll('kbd')].map((k) => k.innerText.trim());"
        "  return caps.length ? caps : row.querySelector('.hotkey-button').innerText.trim();"
        "}"
        "return null;",
        label,
    )


def hotkey_button(program, label):
    return program.js(
        "for (const row of document.querySelectorAll('.hotkey-row'))"
        "  if (row.querySelector('span').innerText.trim() === arguments[0]) return row.querySelector('.hotkey-button');"
        "return null;",
        label,
    )


def overlay_drag(program, start, end):
    """A pointer drag on the region overlay, pressed only once the page follows the pointer;
    answers whether the page drew the selection while the button was down."""
    xdotool("mousemove", *start)
    program.wait(
        lambda: program.js("const v = document.querySelector('.region-crosshair-v'); return !!v && parseFloat(v.style.left) === arguments[0];", start[0]),
        10,
        "the overlay does not follow the pointer",
    )
    xdotool("mousedown", "1")
    steps = 6
    for i in range(1, steps + 1):
        xdotool("mousemove", start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
    drawn = program.wait(
        lambda: program.js("const r = document.querySelector('.region-selection'); return r ? [r.offsetWidth, r.offsetHeight] : null"),
        10,
        "the overlay drew no selection during the drag",
    )
    xdotool("mouseup", "1")
    return drawn


def path_without_ffmpeg(folder):
    """A folder of links to every program on PATH except ffmpeg, to stand in for PATH."""
    folder.mkdir()
    for directory in os.environ.get("PATH", "").split(os.pathsep):
        if not directory or not os.path.isdir(directory):
            continue
        for entry in os.scandir(directory):
            link = folder / entry.name
            if entry.name == "ffmpeg" or link.exists() or link.is_symlink():
                continue
            if os.access(entry.path, os.X_OK) and not entry.is_dir():
                link.symlink_to(entry.path)
    return str(folder)


class Library(Journey):
    def test_newest_first_with_thumbnails_and_delete_to_trash(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        older = record_once(program)
        newer = record_once(program)
        for recording in (older, newer):
            self.assertTrue(Path(f"{recording}.cursor.json").exists(), f"{recording} has no cursor side file")

        program.click("button[aria-label='라이브러리']")
        program.wait_text("최근 2개")
        titles = program.js("return [...document.querySelectorAll('.grid-card')].map((c) => c.title)")
        self.assertEqual(titles, [newer.name, older.name])
        # Each card shows the back end's thumbnail, 480 pixels wide, made next to its recording.
        program.wait(
            lambda: program.js(
                "const imgs = [...document.querySelectorAll('.grid-card img.thumbnail-media')];"
                "return imgs.length === 2 && imgs.every((img) => img.complete && img.naturalWidth === 480);"
            ),
            30,
            "the thumbnails never showed",
        )
        for recording in (older, newer):
            self.assertGreater(Path(f"{recording}.thumb.jpg").stat().st_size, 0)
        program.screenshot("library-grid")

        program.click("[role=radio][title=list]")
        names = program.wait(lambda: program.js("const n = [...document.querySelectorAll('.list-row-name')].map((e) => e.innerText); return n.length ? n : null"), 5)
        self.assertEqual(names, [newer.name, older.name])
        self.assertEqual(program.js("return localStorage.getItem('vimlo.libView')"), "list")
        program.screenshot("library-list")
        program.click("[role=radio][title=grid]")

        card = program.element(f".grid-card[title='{older.name}']")
        program.driver.execute_script("arguments[0].scrollIntoView({block: 'center'})", card)
        card.find_element("css selector", ".grid-card-delete button").click()
        program.element(".delete-confirm", "휴지통으로 보낼까요?")
        # Asking to delete does not open the editor.
        self.assertTrue(program.js("return !!document.querySelector('[data-screen=LibraryScreen]')"))
        program.screenshot("delete-confirm")
        program.click(".delete-confirm button", "삭제")
        program.wait_text("최근 1개")
        self.assertEqual(program.js("return [...document.querySelectorAll('.grid-card')].map((c) => c.title)"), [newer.name])
        program.screenshot("after-delete")

        # The recording and its side files are in the trash, each with where it came from.
        trash = self.home / ".local" / "share" / "Trash"
        self.assertFalse(older.exists())
        self.assertTrue(newer.exists())
        for suffix in ("", ".cursor.json", ".thumb.jpg"):
            name = older.name + suffix
            self.assertFalse(Path(f"{older}{suffix}").exists(), f"{name} is still in the folder")
            self.assertTrue((trash / "files" / name).is_file(), f"{name} is not in the trash")
            info = (trash / "info" / f"{name}.trashinfo").read_text()
            self.assertIn(f"Path={quote(f'{older}{suffix}')}\n", info)
        for suffix in (".cursor.json", ".thumb.jpg"):
            self.assertTrue(Path(f"{newer}{suffix}").exists())

        # The library read afresh lists the one that is left.
        program.click("button[aria-label='홈']")
        program.element(RECORD)
        program.click("button[aria-label='라이브러리']")
        program.wait_text("최근 1개")
        self.assertEqual(program.js("return [...document.querySelectorAll('.grid-card')].map((c) => c.title)"), [newer.name])

        # A card opens its recording in the editor, whose back button returns to the library.
        program.click(f".grid-card[title='{newer.name}']")
        source = program.wait(lambda: program.js("const v = document.querySelector('[data-screen=EditorScreen] video'); return v && v.src"), 20)
        self.assertIn(quote(newer.name), source)
        program.click(".editor-back")
        program.wait_text("최근 1개")


def killed_take(home, seconds):
    """A take recorded through vimlo-invoke on this home and SIGKILLed `seconds` in: its work
    folder is left for the program's next start. Answers the folder once its capture has ended."""
    invoke = subprocess.Popen([str(BUILD / "tests" / "tools" / "vimlo-invoke")], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              env=dict(os.environ, HOME=str(home)))
    settings = {"mode": "fullscreen", "systemAudio": False, "micEnabled": False, "webcamEnabled": False, "fps": 30,
                "countdown": 0, "showClicks": False, "showKeys": False, "autoZoom": False, "smoothCursor": False,
                "background": {"kind": "none", "value": ""}, "padding": 0, "cornerRadius": 0, "shadow": False}
    invoke.stdin.write(json.dumps({"cmd": "start_recording", "args": {"settings": settings}}) + "\n")
    invoke.stdin.flush()
    answer = json.loads(invoke.stdout.readline())
    if "ok" not in answer:
        raise AssertionError(f"start_recording answered {answer}")
    time.sleep(seconds)
    invoke.kill()
    invoke.wait()
    invoke.stdin.close()
    invoke.stdout.close()
    folders = list((home / "Videos" / "Vimlo").glob(".vimlo-session-*"))
    if len(folders) != 1:
        raise AssertionError(f"one work folder expected, found {folders}")
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and "x11grab" in subprocess.run(["pgrep", "-af", "ffmpeg"], capture_output=True, text=True).stdout:
        time.sleep(0.2)
    return folders[0]


def slow_faststart_ffmpeg(folder, seconds):
    """A folder whose ffmpeg waits `seconds` before each run that writes a fast-start file (the
    mix of a recording, as a long take's would take) and runs the real one otherwise."""
    folder.mkdir()
    shim = folder / "ffmpeg"
    shim.write_text("#!/bin/sh\n"
                    f"case \"$*\" in *+faststart*) sleep {seconds};; esac\n"
                    "exec /usr/bin/ffmpeg \"$@\"\n")
    shim.chmod(0o755)
    return f"{folder}:{os.environ.get('PATH', '')}"


class Recovered(Journey):
    def test_a_take_recovered_while_the_library_is_open_joins_it(self):
        folder = killed_take(self.home, 3)
        bin_dir = Path(tempfile.mkdtemp(prefix="vimlo-e2e-slow-"))
        self.addCleanup(shutil.rmtree, bin_dir, True)
        program = self.start(env_extra={"PATH": slow_faststart_ffmpeg(bin_dir / "bin", 12)})
        program.wait_text("녹화 시작")

        program.click("button[aria-label='라이브러리']")
        program.wait_text("아직 녹화가 없습니다")
        self.assertTrue(folder.exists(), "the recovery had finished before the library opened")
        program.screenshot("library-before-the-take-is-placed")

        # Nothing is clicked again: the card comes when the recovery has placed the take.
        program.wait(lambda: program.js("return document.querySelectorAll('.grid-card').length === 1"), 60,
                     lambda: f"the recovered take never joined the open library:\n{program.body_text()}")
        program.wait_text("최근 1개")
        name = program.js("return document.querySelector('.grid-card').title")
        self.assertEqual(name, "vimlo-" + folder.name[len(".vimlo-session-"):] + ".mp4")
        self.assertFalse(folder.exists())
        program.screenshot("library-with-the-recovered-take")


class HotkeySettings(Journey):
    def assertNotFired(self, program, keys):
        """The combination is sent, then the pause hotkey, which does nothing while idle: the X
        server delivers presses in order, so once the pause is heard the combination would have
        been heard before it."""
        program.js("window.__hotkeys.length = 0")
        xdotool("key", keys)
        xdotool("key", "ctrl+alt+p")
        program.wait(lambda: "toggle-pause" in hotkeys_heard(program), 10, "the pause hotkey was never heard")
        self.assertEqual(hotkeys_heard(program), ["toggle-pause"], f"{keys} still fired")
        program.js("window.__hotkeys.length = 0")

    def test_capture_a_new_screenshot_hotkey_then_reset(self):
        program = self.start()
        program.wait_text("녹화 시작")
        listen_to_hotkeys(program)

        # The default combination takes a screenshot.
        xdotool("key", "ctrl+alt+s")
        program.wait(lambda: len(screenshots(self.home)) == 1, 20, "the default screenshot hotkey made no PNG")
        program.wait_text("스크린샷이 저장되었습니다")
        self.assertEqual(hotkeys_heard(program), ["screenshot"])
        first_shot = screenshots(self.home)[0]

        program.click("button[aria-label='설정']")
        program.wait_text("단축키")
        self.assertEqual(hotkey_caps(program, "스크린샷"), ["Ctrl", "Alt", "S"])
        focus_main_window()

        # Escape ends a capture without a change.
        region_button = hotkey_button(program, "영역 선택")
        program.js("arguments[0].scrollIntoView({block: 'center'})", region_button)
        region_button.click()
        program.wait(lambda: hotkey_caps(program, "영역 선택") == "새 단축키를 누르세요…", 5, "the capture never started")
        xdotool("key", "Escape")
        program.wait(lambda: hotkey_caps(program, "영역 선택") == ["Ctrl", "Alt", "A"], 5, lambda: f"Escape left {hotkey_caps(program, '영역 선택')}")
        self.assertEqual(program.invoke("get_hotkeys")["ok"]["region"], "Ctrl+Alt+A")

        button = hotkey_button(program, "스크린샷")
        program.js("arguments[0].scrollIntoView({block: 'center'})", button)
        button.click()
        program.wait(lambda: hotkey_caps(program, "스크린샷") == "새 단축키를 누르세요…", 5, "the capture never started")
        program.screenshot("capturing")
        # A modifier alone and a letter alone make no combination: the capture goes on.
        xdotool("key", "ctrl")
        xdotool("key", "k")
        xdotool("key", "ctrl+shift+k")
        program.wait(lambda: hotkey_caps(program, "스크린샷") == ["Ctrl", "Shift", "K"], 10, lambda: f"the new combination was not taken: {hotkey_caps(program, '스크린샷')}")
        self.assertEqual(program.invoke("get_hotkeys")["ok"]["screenshot"], "Ctrl+Shift+K")
        stored = json.loads((self.home / ".vimlo" / "config.json").read_text())
        self.assertEqual(stored["hotkeys"]["screenshot"], "Ctrl+Shift+K")
        self.assertEqual(hotkey_caps(program, "녹화 시작/정지"), ["Ctrl", "Alt", "R"])
        program.screenshot("new-hotkey")

        # The old combination no longer fires, the new one does.
        self.assertNotFired(program, "ctrl+alt+s")
        xdotool("key", "ctrl+shift+k")
        program.wait(lambda: len(screenshots(self.home)) == 2, 20, "the new screenshot hotkey made no PNG")
        self.assertEqual(hotkeys_heard(program), ["screenshot"])
        self.assertIn(first_shot, screenshots(self.home))

        # The settings reset brings back the default combination, and the new one is let go.
        program.click_text("초기화", "button.btn-outline-danger")
        program.wait_text("정말 초기화할까요?")
        program.click_text("초기화", "button.btn-danger")
        program.wait_text("기본값으로 초기화되었습니다")
        program.wait(lambda: hotkey_caps(program, "스크린샷") == ["Ctrl", "Alt", "S"], 10, lambda: f"the row shows {hotkey_caps(program, '스크린샷')}")
        self.assertEqual(
            program.invoke("get_hotkeys")["ok"],
            {"toggle-record": "Ctrl+Alt+R", "toggle-pause": "Ctrl+Alt+P", "screenshot": "Ctrl+Alt+S", "region": "Ctrl+Alt+A"},
        )
        program.screenshot("after-reset")
        self.assertNotFired(program, "ctrl+shift+k")
        xdotool("key", "ctrl+alt+s")
        program.wait(lambda: len(screenshots(self.home)) == 3, 20, "the default screenshot hotkey made no PNG after the reset")
        self.assertEqual(hotkeys_heard(program), ["screenshot"])
        for shot in screenshots(self.home):
            self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")


class UserErrors(Journey):
    def test_window_mode_without_a_window(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        program.click("[role=radio]", "창")
        program.wait_text("녹화할 창을 선택하세요")
        program.click(RECORD, "창 녹화 시작")
        self.assertEqual(error_banner(program), "녹화할 창을 먼저 선택하세요.")
        # Nothing started: no control bar, the button is there to try again.
        self.assertFalse(program.js("return !!document.querySelector('.hud-stop')"))
        self.assertTrue(program.element(RECORD).is_enabled())
        home_window_back(program)
        program.screenshot("pick-window")
        self.assertEqual(recordings(self.home), [])

    def test_region_too_small(self):
        program = self.start()
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")
        program.click("[role=radio]", "영역")
        program.click(RECORD, "영역 선택 후 녹화")
        program.element(".region-overlay", timeout=15)
        program.wait(lambda: main_window() == {"X": 0, "Y": 0, "WIDTH": 1920, "HEIGHT": 1080}, 10, lambda: f"the overlay does not cover the monitor: {main_window()}")

        # Narrower than 12 pixels: drawn while dragging, dropped at the release, asked again.
        self.assertTrue(overlay_drag(program, (500, 400), (508, 600)))
        program.wait(lambda: not program.js("return !!document.querySelector('.region-selection')"), 10, "the narrow drag was kept")
        program.wait_text("드래그해서 녹화할 영역을 선택하세요")
        self.assertFalse(program.js("return !!document.querySelector('.region-toolbar')"))
        program.screenshot("dropped-drag")

        # 12 by 12 the overlay takes; the back end refuses it at the start.
        overlay_drag(program, (500, 400), (512, 412))
        program.element(".region-toolbar")
        self.assertEqual(program.element(".region-size").text, "12 × 12")
        program.screenshot("tiny-region")
        program.click(".region-toolbar button", "이 영역 녹화")
        self.assertEqual(error_banner(program), f"녹화를 시작하지 못했습니다: {REGION_TOO_SMALL}")
        self.assertFalse(program.js("return !!document.querySelector('.region-overlay, .hud-stop')"))
        home_window_back(program)
        program.screenshot("region-too-small")
        self.assertEqual(program.element(".region-button").text, "영역 선택됨 — 12×12 · 다시 선택")
        self.assertEqual(recordings(self.home), [])

    def test_without_ffmpeg(self):
        self.assertFalse((BUILD / "ffmpeg").exists(), "the build folder holds an ffmpeg, which the program would find")
        links = Path(tempfile.mkdtemp(prefix="vimlo-e2e-path-"))
        self.addCleanup(shutil.rmtree, links, True)
        program = self.start(env_extra={"PATH": path_without_ffmpeg(links / "bin")})
        program.wait_text("녹화 시작")
        program.click("[role=radio]", "끔")

        program.click(RECORD, "녹화 시작")
        self.assertEqual(error_banner(program), f"녹화를 시작하지 못했습니다: {FFMPEG_NOT_FOUND}")
        self.assertFalse(program.js("return !!document.querySelector('.hud-stop')"))
        home_window_back(program)
        self.assertTrue(program.element(RECORD).is_enabled())
        program.screenshot("record-without-ffmpeg")
        program.click(".banner-error .banner-close")
        program.wait(lambda: not program.js("return !!document.querySelector('.banner-error')"), 5)

        program.click("button", "스크린샷")
        self.assertEqual(error_banner(program), f"스크린샷 실패: {FFMPEG_NOT_FOUND}")
        program.screenshot("screenshot-without-ffmpeg")
        self.assertEqual(recordings(self.home), [])
        self.assertEqual(screenshots(self.home), [])


if __name__ == "__main__":
    unittest.main()
