"""Drives the real vimlo program through its own web view with WebKitWebDriver.

Each journey starts WebKitWebDriver with a fresh home folder; the driver starts the program
with --automation and the session drives the main window's page. Screenshots of the key
moments go to test-artifacts/e2e/<journey>/.
"""

import json
import os
import shutil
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


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Program:
    """One run of the program under WebKitWebDriver, with the given home folder."""

    def __init__(self, home, artifacts, env_extra=None):
        self.home = Path(home)
        self.artifacts = Path(artifacts)
        self.artifacts.mkdir(parents=True, exist_ok=True)
        env = dict(os.environ)
        env["HOME"] = str(self.home)
        # The program keeps its web data under the XDG folders; a fresh home gets fresh ones.
        for name in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
            env.pop(name, None)
        env.update(env_extra or {})
        self.port = free_port()
        self.log = open(self.artifacts / "driver.log", "ab")
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={self.port}"], env=env, stdout=self.log, stderr=subprocess.STDOUT
        )
        self._wait_for_port()
        options = webdriver.WebKitGTKOptions()
        options.binary_location = str(BUILD / "vimlo")
        # The program is not a browser: ask for no browser by name.
        options._caps.pop("browserName", None)
        options._caps.pop("version", None)
        options._caps.pop("platform", None)
        # A session that never answers must fail the journey, not hang the suite.
        RemoteConnection.set_timeout(120)
        self.driver = webdriver.Remote(command_executor=f"http://127.0.0.1:{self.port}", options=options)
        self.driver.implicitly_wait(0)
        self.shots = 0

    def _wait_for_port(self):
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            with socket.socket() as s:
                if s.connect_ex(("127.0.0.1", self.port)) == 0:
                    return
            time.sleep(0.05)
        raise RuntimeError("WebKitWebDriver did not listen")

    def quit(self):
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
        self.log.close()

    # --- page helpers -------------------------------------------------------------------

    def wait(self, predicate, timeout=20, message=""):
        return WebDriverWait(self.driver, timeout, poll_frequency=0.1).until(lambda d: predicate(), message)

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
        try:
            self.wait(lambda: text in self.body_text(), timeout)
        except TimeoutException:
            self.screenshot("timeout")
            raise AssertionError(f"{text!r} never showed; the page shows:\n{self.body_text()}")

    def click_text(self, text, selector="button"):
        """Clicks the first visible element of the selector whose text contains the given text."""
        found = self.js(
            "const [sel, text] = arguments;"
            "for (const el of document.querySelectorAll(sel)) {"
            "  if (el.innerText.includes(text) && el.offsetParent !== null) { el.click(); return true; }"
            "}"
            "return false;",
            selector,
            text,
        )
        if not found:
            self.screenshot("missing")
            raise AssertionError(f"no {selector} with {text!r}; the page shows:\n{self.body_text()}")

    def screenshot(self, name):
        """Keeps a picture of the whole X screen (the program's windows as a user sees them)."""
        self.shots += 1
        path = self.artifacts / f"{self.shots:02d}-{name}.png"
        subprocess.run(["import", "-window", "root", str(path)], check=False, stderr=subprocess.DEVNULL)
        return path


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def window_geometry(name):
    """The geometry of the first window with the given title, from xdotool."""
    ids = xdotool("search", "--name", f"^{name}$").split()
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

    def start(self, env_extra=None):
        program = Program(self.home, self.artifacts, env_extra)
        self.addCleanup(program.quit)
        program.wait(lambda: program.js("return !!window.vimlo && document.readyState === 'complete'"), 30)
        return program
