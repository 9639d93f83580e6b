#!/usr/bin/env python3
"""Plays the page in headless Chromium through its DevTools protocol, with real key events.

    browser_check.py frames PAGE_DIR SCRIPT OUT_DIR   the reference script frame by frame; the
                                                      game's captures of frames 3, 640 and 700 in
                                                      OUT_DIR, screenshots of the canvas on the
                                                      same frames in OUT_DIR/screen
    browser_check.py controls PAGE_DIR                arrows do not scroll, focus is on the game
    browser_check.py bench PAGE_DIR FRAMES            the page's benchmark mode, as JSON

The DevTools client is the protocol itself over --remote-debugging-pipe: JSON messages ended by
a NUL byte, read from the browser on descriptor 4 and written to it on descriptor 3.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

# The frames the reference test captures (counted in frame moves from 0) and their names.
CAPTURES = [(3, "title"), (640, "play"), (700, "result")]
FRAME_SECONDS = "0.016"
TIMEOUT = 120.0


CONSOLE = []


def fail(text):
    for line in CONSOLE[-20:]:
        print(f"browser_check: page: {line}", file=sys.stderr)
    print(f"browser_check: {text}", file=sys.stderr)
    sys.exit(1)


def find_chromium():
    path = os.environ.get("CHROMIUM") or shutil.which("chromium") or shutil.which("chromium-browser")
    if not path:
        fail("no chromium on PATH (set CHROMIUM to its path)")
    return path


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class Browser:
    """One headless Chromium and one page in it, spoken to through the pipe."""

    def __init__(self, width=1000, height=900):
        self.profile = tempfile.mkdtemp(prefix="veerbird-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        flags = [
            "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows", "--force-device-scale-factor=1",
            f"--window-size={width},{height}", f"--user-data-dir={self.profile}",
            "--remote-debugging-pipe", "about:blank",
        ]
        # Chromium will not start as root without it; people run it as themselves.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            flags.insert(0, "--no-sandbox")

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([find_chromium(), *flags], preexec_fn=descriptors,
                                        pass_fds=(3, 4, to_browser_r, from_browser_w),
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        targets = self.call("Target.getTargets")["targetInfos"]
        page = next((t for t in targets if t["type"] == "page"), None)
        if page is None:
            page = {"targetId": self.call("Target.createTarget", url="about:blank")["targetId"]}
        self.session = self.call("Target.attachToTarget", targetId=page["targetId"],
                                 flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")
        self.call("Log.enable")

    def close(self):
        try:
            self.call("Browser.close", session=False)
        except Exception:
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def read_message(self, deadline):
        while b"\0" not in self.buffer:
            if time.monotonic() > deadline:
                fail("the browser did not answer in time")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                fail("the browser closed its DevTools pipe (did it start?)")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=True, **params):
        self.next_id += 1
        request = {"id": self.next_id, "method": method, "params": params}
        if session and self.session:
            request["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(request).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            message = self.read_message(deadline)
            if message.get("id") == self.next_id:
                if "error" in message:
                    fail(f"{method}: {message['error'].get('message')}")
                return message.get("result", {})
            if message.get("method") == "Runtime.consoleAPICalled":
                CONSOLE.append(" ".join(str(a.get("value", a.get("description", "")))
                                        for a in message["params"].get("args", [])))
            elif message.get("method") == "Log.entryAdded":
                CONSOLE.append(message["params"]["entry"].get("text", ""))

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            fail(f"the page threw on {expression[:60]!r}: "
                 f"{result['exceptionDetails'].get('exception', {}).get('description')}")
        return result["result"].get("value")

    def wait_for(self, expression, what, seconds=TIMEOUT):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.evaluate(expression):
                return
            time.sleep(0.05)
        message = self.evaluate("document.getElementById('message').textContent")
        fail(f"the page never got {what} (its message: {message!r})")

    def key(self, code, down):
        # A real key event: the page's keydown/keyup listeners see it as typed.
        keys = {"Enter": ("Enter", 13), "ArrowLeft": ("ArrowLeft", 37), "ArrowUp": ("ArrowUp", 38),
                "ArrowRight": ("ArrowRight", 39), "ArrowDown": ("ArrowDown", 40)}
        name, vk = keys[code]
        # rawKeyDown, as a keyboard sends it: the browser's default actions (scrolling) follow.
        params = {"type": "rawKeyDown" if down else "keyUp", "code": code, "key": name,
                  "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        self.call("Input.dispatchKeyEvent", **params)
        if down and code == "Enter":
            self.call("Input.dispatchKeyEvent", type="char", text="\r", unmodifiedText="\r",
                      key=name, code=code, windowsVirtualKeyCode=vk)


def read_script(path):
    """The key script as (frame, set of codes) changes, in the simulator's format."""
    names = {"left": "ArrowLeft", "right": "ArrowRight", "up": "ArrowUp", "down": "ArrowDown",
             "enter": "Enter"}
    changes = []
    with open(path, encoding="utf-8") as script:
        for number, line in enumerate(script, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 2 or not parts[0].isdigit():
                fail(f"{path}:{number}: expected 'FRAME KEYS'")
            keys = set()
            if parts[1] != "-":
                for key in parts[1].split("+"):
                    if key.lower() not in names:
                        fail(f"{path}:{number}: unknown key {key!r}")
                    keys.add(names[key.lower()])
            changes.append((int(parts[0]), keys))
    return changes


def open_page(browser, server, args):
    query = urllib.parse.urlencode({"step": "1", "args": " ".join(args)},
                                   quote_via=urllib.parse.quote)
    url = f"http://127.0.0.1:{server.server_address[1]}/index.html?{query}"
    browser.call("Page.navigate", url=url)
    browser.wait_for("typeof Module !== 'undefined' && Module.calledRun === true "
                     "&& typeof Module._veerbird_step === 'function'", "the game running")


def play(browser, changes, last_frame, on_frame=None):
    """Steps frames 0..last_frame, holding the script's keys through real key events."""
    held = set()
    pending = list(changes)
    for frame in range(last_frame + 1):
        while pending and pending[0][0] <= frame:
            wanted = pending.pop(0)[1]
            for code in sorted(held - wanted):
                browser.key(code, False)
            for code in sorted(wanted - held):
                browser.key(code, True)
            held = wanted
        if not browser.evaluate("Module._veerbird_step()"):
            fail(f"the run ended at frame {frame}")
        if on_frame:
            on_frame(frame)


def frames(page_dir, script, out_dir):
    os.makedirs(out_dir, exist_ok=True)
    server = serve(page_dir)
    browser = Browser()
    try:
        captures = [f"-capture:{frame}:/{name}.png" for frame, name in CAPTURES]
        open_page(browser, server, [f"-constantframetime:{FRAME_SECONDS}", *captures])
        # The canvas as the browser shows it, on the same frames: the page's own pixels.
        shots = {frame: name for frame, name in CAPTURES}
        screen_dir = os.path.join(out_dir, "screen")
        os.makedirs(screen_dir, exist_ok=True)

        def screenshot(frame):
            if frame not in shots:
                return
            box = browser.evaluate("(() => { const r = Module.canvas.getBoundingClientRect();"
                                   " return [r.left, r.top, r.width, r.height]; })()")
            if box[2:] != [800, 600]:
                fail(f"the canvas shows at {box[2]} x {box[3]} CSS pixels, not 800 x 600")
            shot = browser.call("Page.captureScreenshot", format="png", clip={
                "x": box[0], "y": box[1], "width": 800, "height": 600, "scale": 1})
            with open(os.path.join(screen_dir, f"{shots[frame]}.png"), "wb") as png:
                png.write(base64.b64decode(shot["data"]))

        play(browser, read_script(script), CAPTURES[-1][0], screenshot)
        for frame, name in CAPTURES:
            data = browser.evaluate(
                f"(() => {{ try {{ const b = FS.readFile('/{name}.png'); let s = '';"
                f" for (let i = 0; i < b.length; i += 8192)"
                f" s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
                f" return btoa(s); }} catch (e) {{ return null; }} }})()")
            if data is None:
                fail(f"frame {frame} ({name}) was not captured")
            with open(os.path.join(out_dir, f"{name}.png"), "wb") as png:
                png.write(base64.b64decode(data))
        # What the player saw: the canvas as the browser composited it, for the record.
        shot = browser.call("Page.captureScreenshot", format="png")
        with open(os.path.join(out_dir, "page.png"), "wb") as png:
            png.write(base64.b64decode(shot["data"]))
    finally:
        browser.close()
        server.shutdown()
    print(f"browser_check: frames {', '.join(n for _, n in CAPTURES)} captured in {out_dir}")


def scrolled_by(browser, code):
    """Where the page is after an arrow key, given the time a smooth scroll takes on a loaded
    machine."""
    browser.key(code, True)
    browser.key(code, False)
    deadline = time.monotonic() + 2.0
    while time.monotonic() < deadline:
        position = browser.evaluate("[window.scrollX, window.scrollY]")
        if position != [0, 0]:
            return position
        time.sleep(0.05)
    return [0, 0]


# Room to scroll: a page taller and wider than the window.
ROOM = ("document.documentElement.style.overflow = document.body.style.overflow = 'auto';"
        "document.body.style.minHeight = document.body.style.minWidth = '3000px';"
        "window.scrollTo(0, 0); true")


def controls(page_dir):
    server = serve(page_dir)
    browser = Browser(width=500, height=300)
    try:
        # First a plain page, so that a scroll is known to show: the check could fail.
        browser.call("Page.navigate", url="data:text/html,<p tabindex=0 id=p>plain</p>")
        browser.wait_for("document.readyState === 'complete'", "the plain page")
        browser.evaluate(ROOM + "; document.getElementById('p').focus(); true")
        # A page just laid out may drop its first key on a busy machine: three tries.
        if all(scrolled_by(browser, "ArrowDown") == [0, 0] for _ in range(3)):
            fail("an arrow key does not scroll even a plain page: the check would see nothing")

        open_page(browser, server, [f"-constantframetime:{FRAME_SECONDS}"])
        focused = browser.evaluate("document.activeElement && document.activeElement.id")
        if focused != "canvas":
            fail(f"focus is on {focused!r}, not on the game's canvas")
        browser.evaluate(ROOM)
        for code in ("ArrowDown", "ArrowRight", "ArrowUp", "ArrowLeft"):
            position = scrolled_by(browser, code)
            browser.evaluate("Module._veerbird_step()")
            if position != [0, 0]:
                fail(f"{code} scrolled the game's page to {position}")
        # Focus stays on the game after a click elsewhere on the page.
        browser.call("Input.dispatchMouseEvent", type="mousePressed", x=5, y=290, button="left",
                     clickCount=1)
        browser.call("Input.dispatchMouseEvent", type="mouseReleased", x=5, y=290,
                     button="left", clickCount=1)
        focused = browser.evaluate("document.activeElement && document.activeElement.id")
        if focused != "canvas":
            fail(f"after a click on the page, focus is on {focused!r}, not on the game")
        # The keys reach the game: Enter on the title starts it.
        browser.key("Enter", True)
        for _ in range(4):
            browser.evaluate("Module._veerbird_step()")
        browser.key("Enter", False)
        if browser.evaluate("Module.veerbirdExitCode") is not None:
            fail("the run ended on the page's keys")
    finally:
        browser.close()
        server.shutdown()
    print("browser_check: arrows do not scroll the page and focus is on the game")


def bench(page_dir, count):
    """The page's own benchmark mode (?bench=N), read back when it has run."""
    server = serve(page_dir)
    browser = Browser()
    try:
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html?bench={count}"
        browser.call("Page.navigate", url=url)
        browser.wait_for("typeof Module !== 'undefined' && Module.veerbirdBench !== null",
                         "the benchmark's figures")
        result = browser.evaluate("Module.veerbirdBench")
    finally:
        browser.close()
        server.shutdown()
    print(json.dumps(result))


def main(argv):
    if len(argv) >= 5 and argv[1] == "frames":
        frames(argv[2], argv[3], argv[4])
    elif len(argv) >= 3 and argv[1] == "controls":
        controls(argv[2])
    elif len(argv) >= 4 and argv[1] == "bench":
        bench(argv[2], int(argv[3]))
    else:
        fail(__doc__.strip().splitlines()[2].strip() + " ...")


if __name__ == "__main__":
    main(sys.argv)
