"""The browser checks' tools: headless Chromium spoken to through its DevTools protocol, the page
served as players serve it (serve.py), and the inputs a player gives it: keys, touches, pads.

The DevTools client is the protocol itself over --remote-debugging-pipe: JSON messages ended by
a NUL byte, read from the browser on descriptor 4 and written to it on descriptor 3.
"""

import importlib.util
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

TIMEOUT = float(os.environ.get("BROWSER_CHECK_TIMEOUT", "120"))
CONSOLE = []

# DevTools' answers to an evaluation in a page that navigated away meanwhile.
NAVIGATING = ("Inspected target navigated or closed", "Cannot find context with specified id",
              "Execution context was destroyed")

# The game's keys as the page's hooks count them (TouchKeys in web_input.h).
KEY_BITS = {"ArrowLeft": 1, "ArrowRight": 2, "ArrowUp": 4, "ArrowDown": 8, "Enter": 16}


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


def load_serve_module():
    """tools/web/serve.py, the README's serve command: the checks serve the page as players do."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "serve.py")
    spec = importlib.util.spec_from_file_location("veerbird_serve", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


SERVE = load_serve_module()


class CountingHandler(SERVE.PageHandler):
    """serve.py's handler, counting the bytes it puts on the wire (headers and bodies)."""

    def setup(self):
        super().setup()
        server = self.server
        write = self.wfile.write

        def counted(data):
            with server.lock:
                server.bytes_sent += len(data)
            return write(data)

        self.wfile.write = counted


def serve(directory):
    """serve.py's server of directory on a free port, serving until shutdown()."""
    import functools
    server = SERVE.PageServer(("127.0.0.1", 0), functools.partial(CountingHandler,
                                                                   directory=directory))
    server.verbose = False
    server.bytes_sent = 0
    server.lock = threading.Lock()
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def page_url(server, **query):
    text = urllib.parse.urlencode(query, quote_via=urllib.parse.quote)
    return f"http://127.0.0.1:{server.server_address[1]}/index.html" + (f"?{text}" if text else "")


class Browser:
    """One headless Chromium and one page in it, spoken to through the pipe."""

    def __init__(self, width=1000, height=900, flags=()):
        self.profile = tempfile.mkdtemp(prefix="veerbird-chromium-")
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        args = [
            "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
            "--disable-quic", "--no-first-run", "--disable-background-networking",
            "--disable-component-update", "--disable-sync", "--disable-extensions",
            "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
            "--disable-backgrounding-occluded-windows", "--force-device-scale-factor=1",
            f"--window-size={width},{height}", f"--user-data-dir={self.profile}",
            "--remote-debugging-pipe", *flags, "about:blank",
        ]
        # Chromium will not start as root without it; people run it as themselves.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(0, "--no-sandbox")

        def descriptors():
            os.dup2(to_browser_r, 3)
            os.dup2(from_browser_w, 4)

        self.process = subprocess.Popen([find_chromium(), *args], preexec_fn=descriptors,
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
        except (Exception, SystemExit):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        shutil.rmtree(self.profile, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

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

    def call(self, method, session=True, tolerate=(), **params):
        """The method's result; None for an error whose message holds one of tolerate's."""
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
                    text = message["error"].get("message", "")
                    if any(part in text for part in tolerate):
                        return None
                    fail(f"{method}: {text}")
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
            # A page that navigates meanwhile (a dropped replay's reload) answers nothing.
            result = self.call("Runtime.evaluate", tolerate=NAVIGATING, returnByValue=True,
                               awaitPromise=True,
                               expression=f"(async () => {{ try {{ return !!(await ({expression}));"
                               f" }} catch (e) {{ return false; }} }})()")
            if result and "exceptionDetails" in result:
                fail(f"the page threw on {expression[:60]!r}: "
                     f"{result['exceptionDetails'].get('exception', {}).get('description')}")
            if result and result["result"].get("value"):
                return
            time.sleep(0.05)
        fail(f"the page never got {what} (its message: {self.message()!r})")

    def message(self):
        return self.evaluate("(document.getElementById('message') || {}).textContent")

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def open_game(self, server, args=(), step=True, **query):
        """The page with the game's arguments, once the game runs (stepped by hand by default)."""
        if step:
            query["step"] = "1"
        if args:
            query["args"] = " ".join(args)
        self.navigate(page_url(server, **query))
        ready = "Module.calledRun === true && typeof Module._veerbird_step === 'function'"
        self.wait_for(ready if step else "Module.veerbirdFrameShownMs !== null", "the game running")

    def step(self):
        """One frame; the keys the game held in it, as KEY_BITS (read as it left them: the pads
        are read at the frame's start)."""
        running, held = self.evaluate("[Module._veerbird_step(), Module._veerbird_held_keys()]")
        if not running:
            fail("the run ended while the check played")
        return held

    def rect(self, selector):
        return self.evaluate(f"(() => {{ const e = document.querySelector({json.dumps(selector)});"
                             " if (!e) return null; const r = e.getBoundingClientRect();"
                             " return [r.left, r.top, r.width, r.height]; })()")

    def read_file(self, path):
        """A file of the game's in-memory file system, or None."""
        import base64
        data = self.evaluate(
            f"(() => {{ try {{ const b = FS.readFile({json.dumps(path)}); let s = '';"
            f" for (let i = 0; i < b.length; i += 8192)"
            f" s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));"
            f" return btoa(s); }} catch (e) {{ return null; }} }})()")
        return None if data is None else base64.b64decode(data)

    def screenshot(self, path, clip=None):
        import base64
        params = {"format": "png"}
        if clip:
            params["clip"] = {"x": clip[0], "y": clip[1], "width": clip[2], "height": clip[3],
                              "scale": 1}
        shot = self.call("Page.captureScreenshot", **params)
        with open(path, "wb") as png:
            png.write(base64.b64decode(shot["data"]))

    # ---- Input: a keyboard, fingers and pads. ----

    def key(self, code, down):
        # A real key event: the page's keydown/keyup listeners see it as typed.
        keys = {"Enter": ("Enter", 13), "ArrowLeft": ("ArrowLeft", 37), "ArrowUp": ("ArrowUp", 38),
                "ArrowRight": ("ArrowRight", 39), "ArrowDown": ("ArrowDown", 40),
                "Escape": ("Escape", 27), "AltLeft": ("Alt", 18)}
        name, vk = keys[code]
        # rawKeyDown, as a keyboard sends it: the browser's default actions (scrolling) follow.
        params = {"type": "rawKeyDown" if down else "keyUp", "code": code, "key": name,
                  "windowsVirtualKeyCode": vk, "nativeVirtualKeyCode": vk}
        if getattr(self, "alt_held", False) and code != "AltLeft":
            params["modifiers"] = 1
        self.call("Input.dispatchKeyEvent", **params)
        if code == "AltLeft":
            self.alt_held = down
        if down and code == "Enter" and not getattr(self, "alt_held", False):
            self.call("Input.dispatchKeyEvent", type="char", text="\r", unmodifiedText="\r",
                      key=name, code=code, windowsVirtualKeyCode=vk)

    def tap_key(self, code):
        self.key(code, True)
        self.key(code, False)


class Fingers:
    """Touches on the page (touch emulation on), each finger by a name of the caller's."""

    def __init__(self, browser):
        self.browser = browser
        self.points = {}  # name: (id, x, y)
        self.next_id = 0

    def _send(self, kind):
        points = [{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                  for i, x, y in self.points.values()]
        self.browser.call("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def down(self, name, x, y):
        self.next_id += 1
        self.points[name] = (self.next_id, x, y)
        self._send("touchStart")

    def move(self, name, x, y):
        self.points[name] = (self.points[name][0], x, y)
        self._send("touchMove")

    def up(self, name):
        del self.points[name]
        self._send("touchEnd")

    def tap(self, x, y):
        self.down("tap", x, y)
        self.up("tap")


# A page-level stand-in for navigator.getGamepads (the checks' own, never shipped): pads in the
# Gamepad API's standard layout, set and unplugged by the check.
GAMEPADS_STAND_IN = """
(() => {
  const pads = [null, null, null, null];
  window.veerbirdTestPads = {
    set(index, id, pressed, axes) {
      const buttons = [];
      for (let i = 0; i < 17; ++i) {
        const on = pressed.includes(i);
        buttons.push({ pressed: on, touched: on, value: on ? 1 : 0 });
      }
      pads[index] = { id, index, connected: true, mapping: 'standard',
                      timestamp: performance.now(), axes: axes.slice(), buttons };
    },
    unplug(index) { pads[index] = null; },
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads',
                        { configurable: true, value: () => pads.slice() });
})();
"""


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


def bits_of(keys):
    return sum(KEY_BITS[k] for k in keys)


def png_size(data):
    """Width and height of a PNG file's bytes, or None when they are no PNG."""
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")
