"""How soon the editor's preview plays after a press of its play button, against the bare web
view (Debian's MiniBrowser) playing the same file from a loopback server after a click on a
plain page. Used by bench/run (section "preview"); runs alone under scripts/with-services too:

    scripts/with-services /usr/bin/python3 bench/preview_start.py [--loaded] [--presses N]

A press is a real click (xdotool) on the X server. Its time is taken just before the click;
the page reports, through an image request to the loopback server, the moment its video's time
has passed 0.2 s beyond where it stood. The first press comes once the video can play (its
readyState is 4, as the page itself sees it) and 3 s more, as a user looks before pressing, in both;
later presses follow a pause of 1 s.
"""

import argparse
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path
from urllib.parse import parse_qs, urlparse

ROOT = Path(__file__).resolve().parents[1]
BUILD = Path(os.environ.get("VIMLO_BUILD_DIR", ROOT / "build"))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
FFMPEG = shutil.which("ffmpeg") or "/usr/bin/ffmpeg"

# Started by each play: once the video runs 0.2 s past where it stood, the page requests
# /report?t=<epoch ms>&press=<n> from the loopback server (an image request works from any
# origin), and pauses the video 0.3 s later, so that every press of the harness is a play.
# Polled every 5 ms, not per frame, so that it does not depend on painting.
WATCH = """
(function (video, base) {
  const from = video.currentTime;
  const press = window.__presses = (window.__presses || 0) + 1;
  const timer = setInterval(() => {
    if (video.paused || video.currentTime < from + 0.2) return;
    clearInterval(timer);
    new Image().src = base + '/report?t=' + (performance.timeOrigin + performance.now()) + '&press=' + press;
    setTimeout(() => video.pause(), 300);
  }, 5);
})
"""

PLAIN_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>preview baseline</title></head>
<body style="margin:0;background:#0b0d14">
<video id="v" src="/clip.mp4" style="position:fixed;left:40px;top:40px;width:800px;height:450px"></video>
<script>
const video = document.getElementById('v');
const watch = WATCH;
document.addEventListener('click', () => {
  if (video.paused) { watch(video, location.origin); video.play(); }
});
setInterval(() => {
  new Image().src = '/report?state=' + video.readyState + '&at=' + (performance.timeOrigin + performance.now());
}, 100);
</script></body></html>
"""


def make_clip(path, seconds=20):
    """A file like a full-screen recording after stop: 1080p H.264 (libx264 veryfast, CRF 21),
    AAC sound at 192 kb/s, fast start."""
    subprocess.run([FFMPEG, "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30",
                    "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", str(seconds),
                    "-c:v", "libx264", "-preset", "veryfast", "-crf", "21", "-pix_fmt", "yuv420p",
                    "-c:a", "aac", "-b:a", "192k", "-ac", "2", "-movflags", "+faststart", str(path)], check=True)


class Reports:
    def __init__(self):
        self.lock = threading.Condition()
        self.played = {}  # press number: epoch seconds at which the video had passed 0.2 s
        self.ready_state = 0
        self.ready_at = None  # epoch seconds at which the page first saw readyState 4

    def add(self, query):
        with self.lock:
            if "t" in query:
                self.played[int(query["press"][0])] = float(query["t"][0]) / 1000
            if "state" in query:
                self.ready_state = int(query["state"][0])
                if self.ready_state >= 4 and self.ready_at is None:
                    self.ready_at = float(query["at"][0]) / 1000
            self.lock.notify_all()

    def wait_played(self, press, timeout):
        deadline = time.time() + timeout
        with self.lock:
            while press not in self.played and time.time() < deadline:
                self.lock.wait(deadline - time.time())
            return self.played.get(press)


class LoopbackServer:
    """A plain threaded HTTP server on 127.0.0.1 with byte ranges: the plain page, the clip,
    and the reports of both pages."""

    def __init__(self, clip):
        reports = self.reports = Reports()
        page = PLAIN_PAGE.replace("WATCH", WATCH.strip())

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                url = urlparse(self.path)
                if url.path == "/report":
                    reports.add(parse_qs(url.query))
                    return self.answer(204, b"", "image/gif")
                if url.path == "/":
                    return self.answer(200, page.encode(), "text/html")
                if url.path != "/clip.mp4":
                    return self.answer(404, b"", "text/plain")
                size = clip.stat().st_size
                first, last, status = 0, size - 1, 200
                match = re.match(r"bytes=(\d*)-(\d*)$", self.headers.get("Range", ""))
                if match and (match.group(1) or match.group(2)):
                    if match.group(1):
                        first = int(match.group(1))
                        last = min(int(match.group(2)) if match.group(2) else size - 1, size - 1)
                    else:
                        first = max(0, size - int(match.group(2)))
                    status = 206
                self.send_response(status)
                self.send_header("Content-Type", "video/mp4")
                self.send_header("Accept-Ranges", "bytes")
                self.send_header("Content-Length", str(last - first + 1))
                if status == 206:
                    self.send_header("Content-Range", f"bytes {first}-{last}/{size}")
                self.end_headers()
                with clip.open("rb") as f:
                    f.seek(first)
                    left = last - first + 1
                    try:
                        while left > 0:
                            chunk = f.read(min(left, 1 << 16))
                            if not chunk:
                                break
                            self.wfile.write(chunk)
                            left -= len(chunk)
                    except (BrokenPipeError, ConnectionResetError):
                        pass

            def answer(self, status, body, kind):
                self.send_response(status)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Access-Control-Allow-Origin", "*")
                self.end_headers()
                self.wfile.write(body)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.origin = f"http://127.0.0.1:{self.server.server_address[1]}"
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def xdotool(*args):
    return subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True, text=True).stdout


def presses(click, reports, count, ready_at, before_first=3.0):
    """Seconds from each press to the report of 0.2 s played: the first, then the later ones.
    The first press comes `before_first` seconds after the page saw the video ready."""
    time.sleep(max(0.0, ready_at + before_first - time.time()))
    results = []
    for n in range(1, count + 1):
        pressed = time.time()
        click()
        played = reports.wait_played(n, 60)
        results.append(None if played is None else played - pressed)
        time.sleep(1.3)  # the page pauses 0.3 s after its report: a pause of 1 s
    return results


def minibrowser(clip, count, work):
    """The bare web view: MiniBrowser showing the plain page, clicked in its middle."""
    server = LoopbackServer(clip)
    home = Path(tempfile.mkdtemp(prefix="preview-mb-", dir=work))
    env = dict(os.environ, HOME=str(home))
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        env.pop(key, None)
    browser = subprocess.Popen([MINIBROWSER, "--geometry=880x600", server.origin + "/"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        deadline = time.time() + 60
        while server.reports.ready_state < 4 and time.time() < deadline:
            time.sleep(0.1)
        windows = []
        while not windows and time.time() < deadline:
            # Not xdotool(): it answers 1 until the window shows, and also when any window is
            # destroyed while it walks the tree; both only mean "look again".
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(browser.pid)], capture_output=True, text=True)
            windows = found.stdout.split() if browser.poll() is None else []
            time.sleep(0.1)
        geometry = dict(line.split("=", 1) for line in xdotool("getwindowgeometry", "--shell", windows[-1]).split())
        x, y = int(geometry["X"]) + 440, int(geometry["Y"]) + 300

        def click():
            xdotool("mousemove", x, y, "click", "1")
        return presses(click, server.reports, count, server.reports.ready_at or time.time())
    finally:
        browser.terminate()
        try:
            browser.wait(10)
        except subprocess.TimeoutExpired:
            browser.kill()
        server.close()
        shutil.rmtree(home, ignore_errors=True)


def vimlo(clip, count, work, env_extra=None):
    """The program's editor on the same file, opened from the library, played with its button."""
    sys.path.insert(0, str(ROOT / "tests" / "e2e"))
    from vimlo_e2e import Program, screen_point

    server = LoopbackServer(clip)
    home = Path(tempfile.mkdtemp(prefix="preview-vimlo-", dir=work))
    folder = home / "Videos" / "Vimlo"
    folder.mkdir(parents=True)
    name = "vimlo-20261216-120000.mp4"
    shutil.copyfile(clip, folder / name)
    program = Program(home, work / "preview-artifacts", env_extra)
    try:
        program.wait(lambda: program.js("return !!window.vimlo && document.readyState === 'complete'"), 60)
        program.click("button[aria-label='라이브러리']", timeout=30)
        program.click(f".grid-card[title='{name}']", timeout=30)
        video = "document.querySelector('[data-screen=EditorScreen] video')"
        ready_at = program.wait(lambda: program.js(f"const v = {video}; return v && v.readyState >= 4 ? (performance.timeOrigin + performance.now()) / 1000 : null"), 60)
        # Caught on the document: the page may play on another element than the one it loaded.
        program.js(f"const base = arguments[0]; window.__watch = {WATCH.strip()}; document.addEventListener('play', (event) => {{ if (event.target.matches('[data-screen=EditorScreen] video')) window.__watch(event.target, base); }}, true);", server.origin)
        button = program.element(".editor-play")
        program.wait_still(button)
        point = screen_point(program, button)

        def click():
            xdotool("mousemove", *point, "click", "1")
        return presses(click, server.reports, count, ready_at)
    finally:
        program.quit()
        server.close()
        shutil.rmtree(home, ignore_errors=True)


class Load:
    """One busy process per core, not niced: the loaded machine of the figures."""

    def __init__(self, processes):
        self.children = [subprocess.Popen(["/bin/sh", "-c", "while :; do :; done"]) for _ in range(processes)]

    def stop(self):
        for child in self.children:
            child.kill()
            child.wait()


def measure(count=4, loaded=False, work=None):
    work = Path(work or tempfile.mkdtemp(prefix="vimlo-preview."))
    clip = work / "clip.mp4"
    if not clip.exists():
        make_clip(clip)
    load = Load(os.cpu_count() or 2) if loaded else None
    try:
        baseline = minibrowser(clip, count, work)
        ours = vimlo(clip, count, work)
    finally:
        if load:
            load.stop()
    return {"vimlo": ours, "minibrowser": baseline, "loaded": loaded, "load_1min": os.getloadavg()[0]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--loaded", action="store_true")
    parser.add_argument("--presses", type=int, default=4)
    options = parser.parse_args()
    print(json.dumps(measure(options.presses, options.loaded)))


if __name__ == "__main__":
    main()
