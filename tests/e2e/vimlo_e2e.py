"""Drives the real vimlo program through its own web view with WebKitWebDriver.

Each journey starts WebKitWebDriver with a fresh home folder; the driver starts the program
with --automation and the session drives the main window's page. Screenshots of the key
moments go to test-artifacts/e2e/<journey>/.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.remote.remote_connection import RemoteConnection
from selenium.webdriver.support.ui import WebDriverWait

ROOT = Path(__file__).resolve().parents[2]
BUILD = Path(os.environ.get("VIMLO_BUILD_DIR", ROOT / "build"))
ARTIFACTS = ROOT / "test-artifacts" / "e2e"


def children_of(pid):
    """The processes whose parent is pid."""
    out = subprocess.run(["pgrep", "-P", str(pid)], capture_output=True, text=True).stdout
    return [int(line) for line in out.split()]


def end_process(pid, grace=10):
    """Asks a process to end, then forces it; a process that is already gone is fine."""
    try:
        os.kill(pid, signal.SIGTERM)
        deadline = time.monotonic() + grace
        while time.monotonic() < deadline:
            os.kill(pid, 0)
            if is_zombie(pid):
                return
            time.sleep(0.1)
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def is_zombie(pid):
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Program:
    """One run of the program under WebKitWebDriver, with the given home folder."""

    def __init__(self, home, artifacts, env_extra=None, shots=None):
        self.home = Path(home)
        self.artifacts = Path(artifacts)
        self.artifacts.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ)
        env["HOME"] = str(self.home)
        # The program keeps its web data under the XDG folders; a fresh home gets fresh ones.
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env.pop(name, None)
        # Xvfb has no GPU: the web view must not try to allocate GBM buffers.
        env["WEBKIT_DMABUF_RENDERER_DISABLE_GBM"] = "1"
        env.update(env_extra or {})
        self.port = free_port()
        self.log = open(self.artifacts / "driver.log", "ab")
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=self.log, stderr=subprocess.STDOUT
        )
        self._wait_for_port()
        options = webdriver.WebKitGTKOptions()
        options.binary_location = str(BUILD / "vimlo")
        # The driver starts the binary with exactly these arguments; without this flag the
        # program does not accept an automation session and the new session never answers.
        options.add_argument("--automation")
        # The program is not a browser: ask for no browser by name.
        options._caps.pop("browserName", None)
        options._caps.pop("version", None)
        options._caps.pop("platform", None)
        # A session that never answers must fail the journey, not hang the suite.
        RemoteConnection.set_timeout(120)
        self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)
        self.driver.implicitly_wait(0)
        # Shared by every run of one journey, so its pictures keep their order across restarts.
        self.shot_counter = shots if shots is not None else [0]

    def _wait_for_port(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            time.sleep(0.05)
        raise RuntimeError("WebKitWebDriver did not listen")

    def quit(self):
        """Ends the session, the driver and the program, whatever state a failed step left."""
        if self.driver_process.poll() is None:
            programs = children_of(self.driver_process.pid)
            try:
                self.driver.quit()
            except Exception:
                pass
            self.driver_process.terminate()
            try:
                self.driver_process.wait(10)
            except subprocess.TimeoutExpired:
                self.driver_process.kill()
                self.driver_process.wait()
            for pid in programs:
                end_process(pid)
        if not self.log.closed:
            self.log.close()

    # --- page helpers -------------------------------------------------------------------

    def wait(self, predicate, timeout=20, message=""):
        """Polls until the predicate holds; a callable message is built after the timeout."""
        try:
            return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(lambda d: predicate())
        except TimeoutException:
            self.screenshot("timeout")
            raise AssertionError(message() if callable(message) else message or "timed out") from None

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def invoke(self, cmd, args=None):
        """Runs one back-end command through the page's bridge; returns {"ok"} or {"err"}."""
        return self.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "window.vimlo.invoke(arguments[0], arguments[1]).then(v => done({ok: v}), e => done({err: String(e)}));",
            cmd,
            args or {},
        )

    def body_text(self):
        return self.js("return document.body ? document.body.innerText : ''")

    def wait_text(self, text, timeout=20):
        self.wait(lambda: text in self.body_text(), timeout, lambda: f"{text!r} never showed; the page shows:\n{self.body_text()}")

    def element(self, selector, text=None, timeout=10):
        """The first visible element of the selector (whose text contains the text, if given)."""
        script = (
            "const [sel, text] = arguments;"
            "for (const el of document.querySelectorAll(sel)) {"
            "  const shown = el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';"
            "  if (shown && (text === null || el.innerText.includes(text))) return el;"
            "}"
            "return null;"
        )
        return self.wait(lambda: self.js(script, selector, text), timeout, lambda: f"no {selector} with {text!r}; the page shows:\n{self.body_text()}")

    def click(self, selector, text=None, timeout=10):
        """Clicks like a user: the driver scrolls the element into view and sends real input."""
        element = self.element(selector, text, timeout)
        self.js("arguments[0].scrollIntoView({block: 'center'})", element)
        self.wait_still(element)
        element.click()
        return element

    def wait_still(self, element, timeout=5):
        """Waits until the element and the window stop moving: the driver clicks at a place it
        computed a moment before, and a window being resized (the editor's size back to the
        home screen's) moves a title-bar button away from under that place."""
        place = "const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height, innerWidth, innerHeight];"
        last = [None]

        def settled():
            try:
                window = tuple(main_window().values())
            except AssertionError:
                window = None
            now = (tuple(self.js(place, element)), window)
            still, last[0] = now == last[0], now
            if not still:
                time.sleep(0.15)
            return still

        self.wait(settled, timeout, "the element never stopped moving")

    def click_text(self, text, selector="button", timeout=10):
        return self.click(selector, text, timeout)

    def setting_switch(self, title):
        """The switch of the setting row with the given title."""
        return self.js(
            "for (const row of document.querySelectorAll('.setting-row')) {"
            "  const t = row.querySelector('.setting-row-title');"
            "  if (t && t.innerText.trim() === arguments[0] && row.getClientRects().length) return row.querySelector('[role=switch]');"
            "}"
            "return null;",
            title,
        )

    def set_switch(self, title, on):
        switch = self.setting_switch(title)
        if switch is None:
            raise AssertionError(f"no setting {title!r}; the page shows:\n{self.body_text()}")
        if (switch.get_attribute("aria-checked") == "true") != on:
            self.js("arguments[0].scrollIntoView({block: 'center'})", switch)
            switch.click()
            self.wait(lambda: (self.setting_switch(title).get_attribute("aria-checked") == "true") == on, 5)

    def screenshot(self, name):
        """Keeps a picture of the whole X screen as a user sees it.

        The program's windows have a 32-bit visual and Xvfb runs no compositor, so a capture of
        the root alone shows them black: each viewable window is captured by itself and laid
        over the root at its place.
        """
        self.shot_counter[0] += 1
        path = self.artifacts / f"{self.shot_counter[0]:02d}-{name}.png"
        layers = []
        for window in viewable_windows():
            layer = self.artifacts / f".layer-{window['id']}.png"
            if subprocess.run(["import", "-window", str(window["id"]), str(layer)], stderr=subprocess.DEVNULL).returncode == 0:
                layers.append((layer, window))
        subprocess.run(["import", "-window", "root", str(path)], check=False, stderr=subprocess.DEVNULL)
        if layers:
            composite = ["convert", str(path)]
            for layer, window in layers:
                composite += [str(layer), "-geometry", f"+{window['x']}+{window['y']}", "-composite"]
            subprocess.run(composite + [str(path)], check=False, stderr=subprocess.DEVNULL)
            for layer, _ in layers:
                layer.unlink(missing_ok=True)
        return path


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def search_windows(*criteria, tries=20):
    """The ids of the windows `xdotool search` finds, or none. Debian's xdotool ends with an X
    error when any window on the screen is destroyed while it walks the tree; that says nothing
    of the windows searched for, so it is asked again.
    It answers 1 both for such an error and for no match: only the error writes to stderr."""
    for _ in range(tries):
        found = subprocess.run(["xdotool", "search", *map(str, criteria)], capture_output=True, text=True)
        if found.returncode == 0 or not found.stderr.strip():
            return found.stdout.split()
        time.sleep(0.05)
    raise AssertionError(f"xdotool search {' '.join(map(str, criteria))} kept failing: {found.stderr.strip()}")


def viewable_windows():
    """The mapped top-level client windows of the program, bottom to top, with their places."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    frames = [line.split()[0] for line in tree.splitlines() if line.strip().startswith("0x")]
    windows = []
    for frame in frames:
        info = subprocess.run(["xwininfo", "-id", frame], capture_output=True, text=True).stdout
        if "IsViewable" not in info:
            continue
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        width, height = int(values["Width"]), int(values["Height"])
        if width < 20 or height < 20 or (width, height) == root_size():
            continue
        windows.append({
            "id": int(frame, 16),
            "x": int(values["Absolute upper-left X"]),
            "y": int(values["Absolute upper-left Y"]),
        })
    return windows


def root_size():
    info = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    values = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return int(values["Width"]), int(values["Height"])


def window_geometry(name):
    """The geometry of the first window with the given title, from xdotool."""
    ids = search_windows("--name", f"^{name}$")
    out = xdotool("getwindowgeometry", "--shell", ids[0])
    values = dict(line.split("=", 1) for line in out.split())
    return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}


def ffprobe(path):
    out = subprocess.run(
        ["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", str(path)],
        check=True,
        capture_output=True,
        text=True,
    ).stdout
    return json.loads(out)


class Journey(unittest.TestCase):
    """A test case whose home folder is fresh and removed after; programs end with the test."""

    def setUp(self):
        self.home = Path(tempfile.mkdtemp(prefix="vimlo-e2e-home-"))
        self.addCleanup(shutil.rmtree, self.home, True)
        self.artifacts = ARTIFACTS / self.id().split(".")[-1]
        shutil.rmtree(self.artifacts, ignore_errors=True)
        self.shots = [0]

    def start(self, env_extra=None):
        program = Program(self.home, self.artifacts, env_extra, self.shots)
        self.addCleanup(program.quit)
        program.wait(lambda: program.js("return !!window.vimlo && document.readyState === 'complete'"), 30)
        return program


# Where the control bar stands: 300 by 60, 28 pixels from the bottom-right corner of the test
# screen's one 1920 by 1080 monitor.
CONTROL_BAR = {"X": 1920 - 328, "Y": 1080 - 88, "WIDTH": 300, "HEIGHT": 60}


def popup_windows():
    """The ids of the mapped windows that no window manager frames (menus, tooltips), as a set."""
    tree = subprocess.run(["xwininfo", "-root", "-children"], capture_output=True, text=True).stdout
    popups = set()
    for line in tree.splitlines():
        if not line.strip().startswith("0x"):
            continue
        window = line.split()[0]
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        if "IsViewable" in info and "Override Redirect State: yes" in info:
            popups.add(window)
    return popups


def main_window():
    """The geometry of the program's visible main window (its client area, physical pixels)."""
    ids = search_windows("--onlyvisible", "--name", "^Vimlo$")
    if not ids:
        raise AssertionError("the main window is not on the screen")
    out = xdotool("getwindowgeometry", "--shell", ids[0])
    values = dict(line.split("=", 1) for line in out.split())
    return {k: int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")}


def screen_point(program, element, fx=0.5, fy=0.5):
    """The screen point at the given fractions of an element's box (the page runs at ratio 1)."""
    box = program.js("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height];", element)
    window = main_window()
    return round(window["X"] + box[0] + box[2] * fx), round(window["Y"] + box[1] + box[3] * fy)


def drag(start, end, steps=12):
    """A real pointer drag on the X server: press, a few moves, release."""
    xdotool("mousemove", *start, "mousedown", "1")
    for i in range(1, steps + 1):
        x = start[0] + (end[0] - start[0]) * i // steps
        y = start[1] + (end[1] - start[1]) * i // steps
        xdotool("mousemove", x, y)
        time.sleep(0.02)
    xdotool("mouseup", "1")


class Tone:
    """A sine tone played into the test sink, so system sound has something to record."""

    def __init__(self, seconds=60):
        sink = os.environ.get("VIMLO_TEST_SINK", "")
        self.process = subprocess.Popen(
            ["ffmpeg", "-hide_banner", "-loglevel", "error", "-re", "-f", "lavfi", "-i", f"sine=frequency=440:duration={seconds}",
             "-f", "pulse", *(["-device", sink] if sink else []), "vimlo-e2e-tone"],
            stdin=subprocess.DEVNULL,
        )

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
