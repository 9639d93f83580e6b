#!/usr/bin/env python3
"""Plays the page in headless Chromium through its DevTools protocol, as players play it: real key
events, touches with touch emulation on, and pads through a stand-in for navigator.getGamepads.

    browser_check.py frames PAGE_DIR SCRIPT OUT_DIR  the reference script frame by frame by keys
        (captures of frames 3, 640 and 700 in OUT_DIR, the canvas on the same frames in
        OUT_DIR/screen); Escape, then "play again" by Enter and the same script on a gamepad
        (OUT_DIR/pad: the fresh page's frames); pads plugged in and out mid-game; play again by
        the pad's A
    browser_check.py touch PAGE_DIR SCRIPT OUT_DIR [SHOTS_DIR]  on a phone's screen: the script by
        touch (OUT_DIR/touch, the same frames as OUT_DIR's by keys), a tap that starts a game
        never steers, two fingers hold two arrows, each arrow moves the sky its way, play again by
        a tap, full screen in and out by its button; SHOTS_DIR gets the pictures for docs/
    browser_check.py failures PAGE_DIR   each failure's message, in a player's words
    browser_check.py layout PAGE_DIR     the canvas whole and 4:3 in small and large windows, in
                                         portrait and landscape, and in full screen either way
    browser_check.py offline PAGE_DIR    served compressed; installable; plays offline once loaded
                                         and a new build shows whole, on a reload
    browser_check.py zip ZIP             the web zip on a plain static host, with its licences
    browser_check.py controls PAGE_DIR   arrows do not scroll, focus is on the game; a page
                                         allowed no pads plays without them
    browser_check.py bench PAGE_DIR FRAMES [GAME]  the page's figures, as JSON: frame times (with
        and without the touch controls), bytes of a first visit, time to the first frame (beside
        the desktop GAME's, run from the media folder beside it)

The frame numbers of the script count frame moves from 0, as the desktop's -keys does.
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from devtools import (CONSOLE, GAMEPADS_STAND_IN, KEY_BITS, Browser, Fingers,  # noqa: E402
                      bits_of, fail, page_url, png_size, read_script, serve)

# The frames the reference test captures (counted in frame moves from 0) and their names.
CAPTURES = [(3, "title"), (640, "play"), (700, "result")]
FRAME_SECONDS = "0.016"
GAME_ARGS = [f"-constantframetime:{FRAME_SECONDS}",
             *(f"-capture:{frame}:/{name}.png" for frame, name in CAPTURES)]
# Words a player's message never holds: the platform's, the toolchain's, a debugger's.
DEVELOPER_WORDS = ["direct3d", "exit code", "assertions", "aborted", "runtimeerror", "exception",
                   "stack", "emscripten", "build with", "undefined", "null", ".cpp", "-s "]
PAD_NAME = "Veerbird test pad (STANDARD GAMEPAD)"


# ---- Playing the script ----

def expected_keys(changes, last_frame):
    """The keys the script holds in each frame 0..last_frame, as KEY_BITS."""
    held, pending, out = set(), list(changes), []
    for frame in range(last_frame + 1):
        while pending and pending[0][0] <= frame:
            held = pending.pop(0)[1]
        out.append(bits_of(held))
    return out


def play(browser, changes, last_frame, hold, what, on_frame=None):
    """Steps frames 0..last_frame, holding the script's keys by hold(keys, change number). Fails
    unless the game held exactly the script's keys in every frame."""
    pending = list(changes)
    expected = expected_keys(changes, last_frame)
    for frame in range(last_frame + 1):
        while pending and pending[0][0] <= frame:
            hold(pending.pop(0)[1], len(changes) - len(pending))
        held = browser.step()
        if held != expected[frame]:
            fail(f"{what}, frame {frame}: the game held keys {held}, the script {expected[frame]}")
        if on_frame:
            on_frame(frame)


def key_holder(browser):
    held = set()

    def hold(keys, _):
        for code in sorted(held - keys):
            browser.key(code, False)
        for code in sorted(keys - held):
            browser.key(code, True)
        held.clear()
        held.update(keys)
    return hold


def pad_holder(browser, index=0):
    """The script's keys on a pad, changing ways from change to change: the d-pad or the stick
    for arrows, A or Start for Enter; with no key, the stick rests inside its dead zone and B
    (no key of the game's) is held."""
    dpad = {"ArrowUp": 12, "ArrowDown": 13, "ArrowLeft": 14, "ArrowRight": 15}
    stick = {"ArrowLeft": (-1, 0), "ArrowRight": (1, 0), "ArrowUp": (0, -1), "ArrowDown": (0, 1)}

    def hold(keys, number):
        pressed, axes = [], [0.0, 0.0, 0.0, 0.0]
        for code in keys:
            if code == "Enter":
                pressed.append(0 if number % 2 else 9)
            elif number % 2:
                pressed.append(dpad[code])
            else:
                axes[0] += stick[code][0] * 0.9
                axes[1] += stick[code][1] * 0.9
        if not keys:
            pressed, axes = [1], [0.2, -0.15, 0.0, 0.0]
        set_pad(browser, index, pressed, axes)
    return hold


def set_pad(browser, index, pressed, axes=(0, 0, 0, 0), name=PAD_NAME):
    browser.evaluate(f"veerbirdTestPads.set({index}, {json.dumps(name)}, {json.dumps(pressed)},"
                     f" {json.dumps(list(axes))})")


def read_captures(browser, out_dir):
    """The game's captures of the run just played, written to out_dir; their bytes by name."""
    os.makedirs(out_dir, exist_ok=True)
    pictures = {}
    for frame, name in CAPTURES:
        data = browser.read_file(f"/{name}.png")
        if data is None:
            fail(f"frame {frame} ({name}) was not captured")
        with open(os.path.join(out_dir, f"{name}.png"), "wb") as png:
            png.write(data)
        pictures[name] = data
        browser.evaluate(f"FS.unlink('/{name}.png')")
    return pictures


def same_frames(pictures, reference, what):
    for name, data in pictures.items():
        if data != reference[name]:
            fail(f"{what}: the {name} frame differs from the fresh page's by keys")


def reference_frames(out_dir):
    pictures = {}
    for _, name in CAPTURES:
        with open(os.path.join(out_dir, f"{name}.png"), "rb") as png:
            pictures[name] = png.read()
    return pictures


def end_run(browser):
    """Escape ends the run; the page then offers another game, in words that are no error's."""
    browser.tap_key("Escape")
    if browser.evaluate("Module._veerbird_step()"):
        fail("the run goes on after Escape")
    code = browser.evaluate("Module.veerbirdExitCode")
    if code not in (0, 10):
        fail(f"Escape ended the run with code {code}")
    browser.wait_for("veerbirdPage.state() === 'ended'", "the offer of another game")
    panel = browser.evaluate("[document.getElementById('message').textContent,"
                             " document.getElementById('panel').className,"
                             " document.getElementById('panel-button').textContent,"
                             " document.getElementById('panel-button').hidden]")
    if panel != ["The game has ended.", "", "Play again", False]:
        fail(f"after Escape the page shows {panel}")


def wait_for_new_run(browser, how):
    browser.wait_for("veerbirdPage.state() === 'running'", f"another game by {how}")


# ---- The commands ----

def verify_kept_replay(browser, page_dir, what):
    """The page's kept replay of its last game, checked by the node simulator built beside the
    page: one it refuses, or whose results it does not reach, fails the check."""
    text = browser.evaluate("localStorage.getItem('veerbird-replay-last')")
    if not text:
        fail(f"the page kept no replay of {what}")
    sim = os.path.join(page_dir, "..", "tools", "sim", "veerbird-sim.js")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "last.replay")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        run = subprocess.run(["node", sim, "--verify", path], capture_output=True, text=True)
    if run.returncode != 0:
        fail(f"the simulator refuses the page's replay of {what} ({run.returncode}): "
             f"{(run.stderr or run.stdout).strip()}")


def frames(page_dir, script, out_dir):
    changes = read_script(script)
    last = CAPTURES[-1][0]
    server = serve(page_dir)
    browser = Browser()
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=GAMEPADS_STAND_IN)
        browser.open_game(server, GAME_ARGS)
        # The canvas as the browser shows it, on the same frames: the page's own pixels.
        shots = dict(CAPTURES)
        screen_dir = os.path.join(out_dir, "screen")
        os.makedirs(screen_dir, exist_ok=True)

        def screenshot(frame):
            if frame not in shots:
                return
            box = browser.rect("#canvas")
            if box[2:] != [800, 600]:
                fail(f"the canvas shows at {box[2]} x {box[3]} CSS pixels, not 800 x 600")
            browser.screenshot(os.path.join(screen_dir, f"{shots[frame]}.png"), box)

        play(browser, changes, last, key_holder(browser), "by keys", screenshot)
        fresh = read_captures(browser, out_dir)
        # What the player saw: the canvas as the browser composited it, for the record.
        browser.screenshot(os.path.join(out_dir, "page.png"))

        # Escape, then Enter for another game in the same page, played on a pad: a fresh page's
        # game by keys.
        end_run(browser)
        # Its replay, though the check read the held keys between frames.
        verify_kept_replay(browser, page_dir, "the game by keys")
        set_pad(browser, 0, [])
        browser.tap_key("Enter")
        wait_for_new_run(browser, "Enter")

        def named(frame):
            note = browser.evaluate("document.getElementById('note').textContent")
            if frame == 0 and PAD_NAME not in note:
                fail(f"the page did not name the pad: its note says {note!r}")

        play(browser, changes, last, pad_holder(browser), "by gamepad after play again", named)
        same_frames(read_captures(browser, os.path.join(out_dir, "pad")), fresh,
                    "the game by gamepad after Escape and Enter")

        # Pads come and go mid-game: Start held on the result screen starts the next game.
        set_pad(browser, 0, [9])
        for _ in range(6):
            browser.step()
        set_pad(browser, 0, [])
        browser.step()
        set_pad(browser, 1, [14], name="Second pad")
        if browser.step() != KEY_BITS["ArrowLeft"]:
            fail("a pad plugged in mid-game holding its d-pad left does not steer left")
        browser.evaluate("veerbirdTestPads.unplug(1)")
        if browser.step() != 0:
            fail("a pad unplugged mid-game still holds its keys")
        set_pad(browser, 0, [], (1, 0, 0, 0))
        if browser.step() != KEY_BITS["ArrowRight"]:
            fail("the pad's stick fully right does not steer right")
        browser.evaluate("veerbirdTestPads.unplug(0)")
        if browser.step() != 0:
            fail("the first pad, unplugged with its stick over, still holds its keys")
        if "disconnected" not in browser.evaluate("document.getElementById('note').textContent"):
            fail("the page did not say the pad went")

        # Another game by the pad's A pressed while the page offers it, not by one held since
        # before the run ended: the fresh page's title.
        set_pad(browser, 0, [0])
        browser.step()
        end_run(browser)
        time.sleep(0.3)
        set_pad(browser, 0, [])
        time.sleep(0.3)
        if browser.evaluate("veerbirdPage.state()") != "ended":
            fail("the pad's A, held since before the run ended, started another game")
        set_pad(browser, 0, [0])
        time.sleep(0.3)  # the page reads pads on its animation frames while it waits
        set_pad(browser, 0, [])
        wait_for_new_run(browser, "the pad's A")
        for _ in range(CAPTURES[0][0] + 1):
            browser.step()
        if browser.read_file(f"/{CAPTURES[0][1]}.png") != fresh[CAPTURES[0][1]]:
            fail("the game after the pad's A does not start on the fresh page's title")
    finally:
        browser.close()
        server.shutdown()
    print(f"browser_check: frames {', '.join(n for _, n in CAPTURES)} by keys in {out_dir}, "
          "the same by gamepad after play again; pads come and go; play again by the pad")


def phone(browser, width=390, height=844):
    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                 deviceScaleFactor=1, mobile=True)
    browser.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)


def dpad_points(browser):
    """Where a finger holds each arrow of the direction pad (and its middle, holding none)."""
    left, top, size, _ = browser.rect("#dpad")
    cx, cy, r = left + size / 2, top + size / 2, size / 2
    return {"ArrowLeft": (cx - 0.7 * r, cy), "ArrowRight": (cx + 0.7 * r, cy),
            "ArrowUp": (cx, cy - 0.7 * r), "ArrowDown": (cx, cy + 0.7 * r),
            "ArrowUp+ArrowLeft": (cx - 0.5 * r, cy - 0.5 * r), "middle": (cx, cy)}


def touch_holder(fingers, points, enter_at):
    def hold(keys, _):
        for name in sorted(set(fingers.points) - keys):
            fingers.up(name)
        for name in sorted(keys - set(fingers.points)):
            fingers.down(name, *(enter_at if name == "Enter" else points[name]))
    return hold


# The sky's shift between two frames, in canvas pixels, found in the page: the middle of the
# picture (the bird's own square left out) matched against the first frame moved by up to 60
# pixels each way.
SKY_SHIFT = """
window.skyShift = () => {
  const gl = Module.canvas.getContext('webgl2');
  const grab = () => {
    // The canvas itself, as presented (not the game's back buffer, whatever is bound).
    const bound = gl.getParameter(gl.READ_FRAMEBUFFER_BINDING);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, null);
    const px = new Uint8Array(800 * 600 * 4);
    gl.readPixels(0, 0, 800, 600, gl.RGBA, gl.UNSIGNED_BYTE, px);
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, bound);
    const grey = new Float32Array(800 * 600);
    for (let i = 0; i < grey.length; ++i) grey[i] = px[4 * i] + px[4 * i + 1] + px[4 * i + 2];
    return grey;
  };
  if (!window.skyBefore) { window.skyBefore = grab(); return null; }
  const a = window.skyBefore, b = grab();
  window.skyBefore = null;
  let best = [0, 0], bestCost = Infinity;
  for (let dy = -60; dy <= 60; dy += 2) for (let dx = -60; dx <= 60; dx += 2) {
    let cost = 0;
    for (let y = 150; y < 450; y += 4) for (let x = 200; x < 600; x += 4) {
      if (Math.abs(x - 400) < 40 && Math.abs(y - 300) < 40) continue;
      cost += Math.abs(b[y * 800 + x] - a[(y - dy) * 800 + (x - dx)]);
    }
    if (cost < bestCost) { bestCost = cost; best = [dx, -dy]; }  // GL rows go up
  }
  return best;
};
true
"""


def touch(page_dir, script, out_dir, shots_dir=None):
    changes = read_script(script)
    last = CAPTURES[-1][0]
    fresh = reference_frames(out_dir)
    server = serve(page_dir)
    browser = Browser()
    try:
        phone(browser)
        browser.open_game(server, GAME_ARGS)
        if not browser.evaluate("document.body.classList.contains('touch')"):
            fail("a touch screen gets no touch controls")
        help_text = browser.evaluate("document.querySelector('#help .touch').offsetParent !== null"
                                     " && document.querySelector('#help .keys').offsetParent"
                                     " === null")
        if not help_text:
            fail("the help line does not say how to play by touch")
        for selector in ("#canvas", "#dpad", "#stage-full-screen", "#help"):
            x, y, w, h = browser.rect(selector)
            if x < 0 or y < 0 or x + w > 390 or y + h > 844 or w <= 0:
                fail(f"{selector} is at {[x, y, w, h]}, not inside the 390 x 844 screen")
        fingers = Fingers(browser)
        points = dpad_points(browser)
        cx, cy, cw, ch = browser.rect("#canvas")
        canvas_middle = (cx + cw / 2, cy + ch / 2)

        # The whole game by touch: the keys' frames.
        play(browser, changes, last, touch_holder(fingers, points, canvas_middle), "by touch")
        same_frames(read_captures(browser, os.path.join(out_dir, "touch")), fresh,
                    "the game by touch")

        # A tap on the result holds Enter and starts the next game; sliding onto the pad does not
        # steer it.
        fingers.down("tap", *canvas_middle)
        for _ in range(6):
            if browser.step() != KEY_BITS["Enter"]:
                fail("a finger on the picture does not hold Enter")
        fingers.move("tap", *points["ArrowLeft"])
        if browser.step() != KEY_BITS["Enter"]:
            fail("the finger that started the game steers when it slides onto the pad")
        fingers.up("tap")
        if browser.step() != 0:
            fail("a lifted finger still holds its key")

        # Each finger its own arrow; one on a diagonal, two; the pad's middle, none.
        fingers.down("a", *points["ArrowLeft"])
        fingers.down("b", *points["ArrowUp"])
        if browser.step() != KEY_BITS["ArrowLeft"] | KEY_BITS["ArrowUp"]:
            fail("two fingers on two arrows do not hold both")
        fingers.up("a")
        fingers.up("b")
        for where, keys in (("ArrowUp+ArrowLeft", ["ArrowUp", "ArrowLeft"]), ("middle", []),
                            ("ArrowRight", ["ArrowRight"])):
            fingers.down("c", *points[where])
            held = browser.step()
            fingers.up("c")
            if held != bits_of(keys):
                fail(f"a finger on the pad's {where} holds {held}, not {bits_of(keys)}")

        # Steering by touch: each arrow moves the sky against the bird's way.
        browser.evaluate(SKY_SHIFT)
        if shots_dir:
            os.makedirs(shots_dir, exist_ok=True)
        for arrow, sign in (("ArrowRight", (-1, 0)), ("ArrowUp", (0, 1)), ("ArrowLeft", (1, 0)),
                            ("ArrowDown", (0, -1))):
            fingers.down("steer", *points[arrow])
            for _ in range(20):
                browser.step()
            # Read in the step's own task: the browser clears the canvas once it has shown it.
            browser.evaluate("Module._veerbird_step(), skyShift()")
            for _ in range(10):
                browser.step()
            if arrow == "ArrowUp" and shots_dir:
                browser.screenshot(os.path.join(shots_dir, "web-touch-390x844.png"))
            dx, dy = browser.evaluate("Module._veerbird_step(), skyShift()")
            fingers.up("steer")
            print(f"browser_check: holding {arrow} by touch moves the sky by ({dx}, {dy})")
            along = dx * sign[0] + dy * sign[1]
            across = abs(dx * sign[1]) + abs(dy * sign[0])
            if along < 8 or across > along / 3:
                fail(f"holding {arrow} by touch moved the sky by ({dx}, {dy}) screen pixels")

        # Play again by a tap, then full screen in and out by its button.
        browser.tap_key("Escape")
        browser.evaluate("Module._veerbird_step()")
        browser.wait_for("veerbirdPage.state() === 'ended'", "the offer of another game")
        fingers.tap(*canvas_middle)
        wait_for_new_run(browser, "a tap")
        browser.step()
        fx, fy, fw, fh = browser.rect("#stage-full-screen")
        fingers.tap(fx + fw / 2, fy + fh / 2)
        browser.step()
        browser.wait_for("document.fullscreenElement === document.getElementById('stage')",
                         "full screen by its button")
        browser.step()
        x, y, w, h = browser.rect("#canvas")
        if abs(w * 3 - h * 4) > 4 or x < 0 or y < 0:
            fail(f"in full screen the canvas is at {[x, y, w, h]}")
        fx, fy, fw, fh = browser.rect("#stage-full-screen")
        fingers.tap(fx + fw / 2, fy + fh / 2)
        browser.step()
        browser.wait_for("document.fullscreenElement === null", "the page again, by the button")
        if shots_dir:
            browser.call("Emulation.setDeviceMetricsOverride", width=844, height=390,
                         deviceScaleFactor=1, mobile=True)
            for _ in range(3):
                browser.step()
            time.sleep(0.2)
            browser.screenshot(os.path.join(shots_dir, "web-touch-844x390.png"))
    finally:
        browser.close()
        server.shutdown()
    print("browser_check: the game by touch has the keys' frames; a tap that starts a game never "
          "steers; two fingers hold two arrows; each arrow moves the sky its way; play again by a "
          "tap; full screen in and out by its button")


def page_copy(page_dir, out, drop=(), truncate=()):
    """The page's folder as symbolic links, without drop's files (and their compressed copies)
    and with truncate's cut to half."""
    os.makedirs(out, exist_ok=True)
    for name in os.listdir(page_dir):
        base = name[:-3] if name.endswith((".br", ".gz")) else name
        if base in drop or (base in truncate and base != name):
            continue
        if name in truncate:
            with open(os.path.join(page_dir, name), "rb") as whole:
                data = whole.read()
            with open(os.path.join(out, name), "wb") as half:
                half.write(data[:len(data) // 2])
        else:
            os.symlink(os.path.join(os.path.abspath(page_dir), name), os.path.join(out, name))
    return out


def check_message(browser, what, wanted):
    text, classes = browser.evaluate("[document.getElementById('message').textContent,"
                                     " document.getElementById('panel').className]")
    if wanted not in text:
        fail(f"{what}: the page says {text!r}, not {wanted!r}")
    if "error" not in classes.split():
        fail(f"{what}: the message is not shown as an error")
    lowered = text.lower()
    for word in DEVELOPER_WORDS:
        if word in lowered:
            fail(f"{what}: the message holds developer words ({word!r}): {text!r}")
    print(f"browser_check: {what}: {text.splitlines()[0]}")


def drop_file(browser, selector, name, text=None, text_js=None):
    """A file named name holding text (or what the page's text_js makes), dropped on the page's
    element at selector."""
    browser.evaluate(
        "(() => { const d = new DataTransfer();"
        f" d.items.add(new File([{text_js or json.dumps(text)}], {json.dumps(name)}));"
        f" const e = document.querySelector({json.dumps(selector)});"
        " for (const type of ['dragover', 'drop']) e.dispatchEvent(new DragEvent(type,"
        " {dataTransfer: d, bubbles: true, cancelable: true})); return true; })()")


# What a browser does when it cannot reserve a module's memory.
SHORT_OF_MEMORY = """
WebAssembly.instantiate = () =>
    Promise.reject(new RangeError('WebAssembly.instantiate(): Out of memory'));
"""


def failures(page_dir):
    work = tempfile.mkdtemp(prefix="veerbird-failures-")
    try:
        with Browser() as browser:
            ended = "veerbirdPage.state() === 'failed'"
            browser.navigate("file://" + os.path.abspath(os.path.join(page_dir, "index.html")))
            browser.wait_for(ended, "its message for a page opened as a file")
            check_message(browser, "opened as a file", "opened as a file")
            if "serve.py" not in browser.message():
                fail("the message for a page opened as a file gives no command to serve it")

            cases = [("data file missing", {"drop": ["veerbird.data"]}, "veerbird.data is missing"),
                     ("wasm missing", {"drop": ["veerbird.wasm"]}, "veerbird.wasm is missing"),
                     ("wasm truncated", {"truncate": ["veerbird.wasm"]},
                      "veerbird.wasm arrived damaged")]
            for what, damage, wanted in cases:
                folder = page_copy(page_dir, os.path.join(work, what.replace(" ", "-")), **damage)
                server = serve(folder)
                try:
                    browser.navigate(page_url(server))
                    browser.wait_for(ended, f"its message for the {what}")
                    check_message(browser, what, wanted)
                finally:
                    server.shutdown()

            # A phone short of memory: the browser refuses the module's memory.
            server = serve(page_dir)
            script = browser.call("Page.addScriptToEvaluateOnNewDocument",
                                  source=SHORT_OF_MEMORY)["identifier"]
            try:
                browser.navigate(page_url(server))
                browser.wait_for(ended, "its message for a browser short of memory")
                check_message(browser, "short of memory", "could not give the game the memory")
            finally:
                browser.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)
                server.shutdown()

            # Something breaks under a running game: a call of the browser's that the game makes
            # every frame throws; the browser takes the game's WebGL context away (as after a
            # driver reset).
            breakages = [
                ("stopped unexpectedly",
                 "Navigator.prototype.getGamepads = () => { throw new Error('no pads today'); }",
                 "stopped unexpectedly"),
                ("WebGL context lost",
                 "Module.canvas.getContext('webgl2').getExtension('WEBGL_lose_context')"
                 ".loseContext()",
                 "graphics stopped working"),
            ]
            for what, breaking, wanted in breakages:
                server = serve(page_dir)
                try:
                    browser.open_game(server, step=False)
                    browser.evaluate(breaking + "; true")
                    browser.wait_for(ended, f"its message for: {what}")
                    check_message(browser, what, wanted)
                finally:
                    server.shutdown()

            # A file that is no replay, dropped on the page beside the canvas: refused by its own
            # name, its text as it is; the button then leads to a game without it.
            server = serve(page_dir)
            try:
                browser.open_game(server, step=False)
                drop_file(browser, "#bar", "holiday $' notes.txt", "$' and $& are no journal\n")
                browser.wait_for("location.search === '?replay=1' && " + ended,
                                 "its message for a dropped file that is no replay")
                check_message(browser, "a dropped file that is no replay",
                              "holiday $' notes.txt:1: not a Veerbird replay journal")
                said = browser.message()
                if "$' and $& are no journal" not in said or "address" in said:
                    fail(f"the message for a dropped file that is no replay is {said!r}")
                browser.evaluate("document.getElementById('panel-button').click(), true")
                browser.wait_for("location.search === '' && veerbirdPage.state() === 'running'",
                                 "a game without the refused replay")
                # One larger than the browser hands on to the next page: a note in the player's
                # words, and the game goes on.
                drop_file(browser, "#canvas", "long.replay", text_js="'#'.repeat(16 << 20)")
                browser.wait_for("document.getElementById('note').textContent",
                                 "its note for a replay too large to hand on")
                note = browser.evaluate("document.getElementById('note').textContent")
                if note != "The replay long.replay is too large for this browser to hand on.":
                    fail(f"the note for a replay too large to hand on is {note!r}")
                if browser.evaluate("veerbirdPage.state()") != "running":
                    fail("a replay too large to hand on ended the game")
            finally:
                server.shutdown()

        with Browser(flags=["--disable-webgl2"]) as browser:
            server = serve(page_dir)
            try:
                browser.navigate(page_url(server))
                browser.wait_for("veerbirdPage.state() === 'failed'", "its message without WebGL 2")
                check_message(browser, "no WebGL 2", "needs WebGL 2")
            finally:
                server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)


LAYOUTS = [(320, 240), (390, 844), (844, 390), (1280, 720), (1920, 1080)]


def check_layout(browser, width, height, what):
    """The canvas, the controls shown and the bar lie inside the window; the canvas is 4:3."""
    browser.evaluate("new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)))",
                     await_promise=True)
    x, y, w, h = browser.rect("#canvas")
    if x < 0 or y < 0 or x + w > width + 0.5 or y + h > height + 0.5 or w < 100:
        fail(f"{what}: the canvas is at {[x, y, w, h]}, not inside {width} x {height}")
    if abs(w * 3 - h * 4) > 3:
        fail(f"{what}: the canvas is {w} x {h}, not 4:3")
    visible = ["#bar"] if not browser.evaluate("!!document.fullscreenElement") else []
    if browser.evaluate("document.body.classList.contains('touch')"):
        visible += ["#dpad", "#stage-full-screen"]
    for selector in visible:
        ex, ey, ew, eh = browser.rect(selector)
        if ex < 0 or ey < 0 or ex + ew > width + 0.5 or ey + eh > height + 0.5 or ew <= 0:
            fail(f"{what}: {selector} is at {[ex, ey, ew, eh]}, not inside {width} x {height}")
    return [x, y, w, h]


def layout(page_dir):
    server = serve(page_dir)
    try:
        for touch_screen in (False, True):
            with Browser() as browser:
                kind = "touch" if touch_screen else "mouse"
                for number, (width, height) in enumerate(LAYOUTS):
                    browser.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                                 deviceScaleFactor=1, mobile=touch_screen)
                    if touch_screen:
                        browser.call("Emulation.setTouchEmulationEnabled", enabled=True)
                    if number == 0:
                        browser.open_game(server, [f"-constantframetime:{FRAME_SECONDS}"])
                    browser.step()
                    check_layout(browser, width, height, f"{kind}, {width} x {height}")
        # Full screen by the button and by Alt+Enter: the same picture.
        with Browser(width=1280, height=720) as browser:
            browser.open_game(server, [f"-constantframetime:{FRAME_SECONDS}"])
            check_layout(browser, *browser.evaluate("[innerWidth, innerHeight]"), "in the page")
            # What the framework last asked of the page, to tell a key the browser dropped (as it
            # may just after a resize) from a page that does not follow.
            browser.evaluate("const ask = Module.veerbirdFullScreen; Module.veerbirdFullScreen ="
                             " on => { window.askedFullScreen = on; ask(on); }; true")
            pictures = []
            for way in ("button", "Alt+Enter"):
                toggle_full_screen(browser, way, True)
                size = settled_size(browser)
                pictures.append(check_layout(browser, *size, f"full screen by {way}"))
                toggle_full_screen(browser, "Alt+Enter", False)
            if pictures[0] != pictures[1]:
                fail(f"full screen by the button shows the canvas at {pictures[0]}, by Alt+Enter"
                     f" at {pictures[1]}")
    finally:
        server.shutdown()
    print(f"browser_check: the canvas is whole and 4:3 at {', '.join(f'{w}x{h}' for w, h in LAYOUTS)}"
          ", with a mouse and by touch; full screen by the button is Alt+Enter's")


def settled_size(browser):
    """The window's size once it has stopped changing: the browser resizes a full-screen page
    some frames after it says it is full screen, the more so on a loaded machine."""
    last = None
    for _ in range(50):
        size = browser.evaluate(
            "new Promise(r => requestAnimationFrame(() => requestAnimationFrame("
            "() => r([innerWidth, innerHeight]))))", await_promise=True)
        if size == last:
            return size
        last = size
        time.sleep(0.1)
    fail(f"the window's size never settled (last {last})")


def toggle_full_screen(browser, way, on):
    for attempt in range(3):
        if way == "button":
            x, y, w, h = browser.rect("#full-screen")
            for kind in ("mousePressed", "mouseReleased"):
                browser.call("Input.dispatchMouseEvent", type=kind, button="left", clickCount=1,
                             x=x + w / 2, y=y + h / 2)
        else:
            browser.key("AltLeft", True)
            browser.tap_key("Enter")
            browser.key("AltLeft", False)
        browser.step()
        if browser.evaluate("window.askedFullScreen") == on:
            break
    else:
        fail(f"{way} never reached the game")
    state = "document.fullscreenElement" if on else "!document.fullscreenElement"
    browser.wait_for(state, f"{'full screen' if on else 'the page'} by {way}")
    browser.step()


def offline(page_dir):
    server = serve(page_dir)
    port = server.server_address[1]
    try:
        # The serve command sends the pre-compressed copy to a browser that takes it.
        for name in ("veerbird.wasm", "veerbird.data", "index.html"):
            request = urllib.request.Request(f"http://127.0.0.1:{port}/{name}",
                                             headers={"Accept-Encoding": "br"})
            with urllib.request.urlopen(request) as response:
                body = response.read()
                encoding = response.headers.get("Content-Encoding")
            with open(os.path.join(page_dir, name + ".br"), "rb") as compressed:
                if encoding != "br" or body != compressed.read():
                    fail(f"{name} asked for with Accept-Encoding: br came as {encoding!r}, "
                         "not as its .br file")
        with Browser() as browser:
            browser.open_game(server, step=False)
            browser.wait_for("navigator.serviceWorker.controller", "its service worker")
            browser.wait_for("caches.keys().then(k => k.length)", "a cache")
            files = browser.evaluate("Object.keys(veerbirdBuild.files).length + 1")
            browser.wait_for(f"(async () => {{ const keys = await caches.keys();"
                             f" const c = await caches.open(keys[0]);"
                             f" return (await c.keys()).length >= {files}; }})()",
                             "every file in its cache")
            errors = browser.call("Page.getInstallabilityErrors").get("installabilityErrors", [])
            if errors:
                fail(f"the page cannot be installed: {errors}")
            # No server any more, and no network.
            server.shutdown()
            server.server_close()
            browser.call("Network.enable")
            browser.call("Network.emulateNetworkConditions", offline=True, latency=0,
                         downloadThroughput=-1, uploadThroughput=-1)
            browser.navigate(f"http://127.0.0.1:{port}/?args=-constantframetime:{FRAME_SECONDS}"
                             "%20-capture:3:/title.png")
            browser.wait_for("Module.veerbirdFrameShownMs !== null"
                             " || veerbirdPage.state() === 'failed'", "the title offline")
            if browser.evaluate("veerbirdPage.state()") == "failed":
                fail(f"offline, the page says {browser.message()!r}")
            browser.wait_for("FS.analyzePath('/title.png').exists", "the title frame offline")
            if png_size(browser.read_file("/title.png")) != (800, 600):
                fail("offline, the title frame is no 800 x 600 picture")
    finally:
        server.shutdown()
    new_build(page_dir)
    print("browser_check: served compressed; installable; the title plays offline once loaded;"
          " a new build shows whole, on the reload the page asks for")


# What a new build changes in the copy new_build serves: its version in the worker and in the
# page's list of files, and a mark in the page.
NEW_BUILD = {"sw.js": (r"const VERSION = '([^']*)'", r"const VERSION = '\1-new'"),
             "veerbird-files.js": (r"version: '([^']*)'", r"version: '\1-new'"),
             "index.html": (r"<title>", r"<!-- the new build --><title>")}


def new_build(page_dir):
    """A new build put online over the one a player has played: the next visit is the old build
    whole, and says that a reload plays the new one; the reload is the new build whole, and the
    old build's cache is gone."""
    import re
    work = tempfile.mkdtemp(prefix="veerbird-new-build-")
    server = None
    try:
        folder = page_copy(page_dir, work, drop=list(NEW_BUILD))
        for name in NEW_BUILD:
            shutil.copy(os.path.join(page_dir, name), os.path.join(folder, name))
        server = serve(folder)
        with Browser() as browser:
            def visit(what):
                browser.navigate(page_url(server))
                browser.wait_for("Module.veerbirdFrameShownMs !== null"
                                 " || veerbirdPage.state() === 'failed'", what)
                if browser.evaluate("veerbirdPage.state()") != "running":
                    fail(f"{what}: the page says {browser.message()!r}")
                return browser.evaluate(
                    "[document.documentElement.outerHTML.includes('<!-- the new build -->'),"
                    " veerbirdBuild.version.endsWith('-new')]")

            if visit("the first visit") != [False, False]:
                fail("the first visit is not the first build")
            files = browser.evaluate("Object.keys(veerbirdBuild.files).length + 1")
            browser.wait_for(f"(async () => {{ const keys = await caches.keys();"
                             f" return keys.length === 1 && (await (await caches.open(keys[0]))"
                             f".keys()).length >= {files}; }})()", "every file in its cache")
            later = time.time() + 10  # past the first build's times, to the second
            for name, (pattern, replacement) in NEW_BUILD.items():
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as old:
                    text, count = re.subn(pattern, replacement, old.read(), count=1)
                if count != 1:
                    fail(f"{name} has no {pattern!r} to change")
                with open(path, "w", encoding="utf-8") as new:
                    new.write(text)
                os.utime(path, (later, later))
            if visit("the visit after a new build") != [False, False]:
                fail("the visit after a new build is not the old build whole")
            browser.wait_for("document.getElementById('note').textContent.includes('reload')",
                             "its note that a reload plays the new build")
            if visit("the reload") != [True, True]:
                fail("the reload after a new build is not the new build whole")
            caches = browser.evaluate("caches.keys()", await_promise=True)
            if len(caches) != 1 or not caches[0].endswith("-new"):
                fail(f"after the new build the caches are {caches}")
    finally:
        if server:
            server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


def static_host(page_zip):
    """The web zip as a plain static host serves it: unpacked, every file as it is (no
    Content-Encoding), with the licences beside the page."""
    import functools
    import http.server
    import threading
    import zipfile
    work = tempfile.mkdtemp(prefix="veerbird-zip-")
    try:
        with zipfile.ZipFile(page_zip) as archive:
            archive.extractall(work)
        for name in ["index.html", "LICENSE", "serve.py", *(f"licenses/{n}.copyright" for n in (
                "freetype", "harfbuzz", "libpng1.6", "zlib", "stb", "emscripten",
                "fonts-liberation2", "fonts-nanum"))]:
            if not os.path.isfile(os.path.join(work, name)):
                fail(f"the web zip has no {name} at its top")

        class Plain(http.server.SimpleHTTPRequestHandler):
            extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                              ".wasm": "application/wasm", ".js": "text/javascript"}

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                                 functools.partial(Plain, directory=work))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            with Browser() as browser:
                browser.navigate(f"http://127.0.0.1:{server.server_address[1]}/")
                browser.wait_for("Module.veerbirdFrameShownMs !== null"
                                 " || veerbirdPage.state() === 'failed'", "the title")
                if browser.evaluate("veerbirdPage.state()") != "running":
                    fail(f"from a plain static host, the page says {browser.message()!r}")
        finally:
            server.shutdown()
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("browser_check: the web zip plays from a plain static host and holds the licences")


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
        browser.navigate("data:text/html,<p tabindex=0 id=p>plain</p>")
        browser.wait_for("document.readyState === 'complete'", "the plain page")
        browser.evaluate(ROOM + "; document.getElementById('p').focus(); true")
        # A page just laid out may drop its first key on a busy machine: three tries.
        if all(scrolled_by(browser, "ArrowDown") == [0, 0] for _ in range(3)):
            fail("an arrow key does not scroll even a plain page: the check would see nothing")

        browser.open_game(server, [f"-constantframetime:{FRAME_SECONDS}"])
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
    without_pads(page_dir)
    print("browser_check: arrows do not scroll the page and focus is on the game; a page allowed"
          " no pads plays without them")


def without_pads(page_dir):
    """The page in a frame that allows it no pads (as a host's allow="gamepad 'none'" or its
    Permissions-Policy: gamepad=() does): the browser refuses the pads, and the game plays on."""
    work = tempfile.mkdtemp(prefix="veerbird-framed-")
    folder = page_copy(page_dir, os.path.join(work, "page"))
    with open(os.path.join(folder, "framed.html"), "w", encoding="utf-8") as page:
        page.write("<!doctype html><iframe id=game allow=\"gamepad 'none'\" src=\"index.html\""
                   " width=900 height=800></iframe>")
    server = serve(folder)
    try:
        with Browser() as browser:
            browser.navigate(f"http://127.0.0.1:{server.server_address[1]}/framed.html")
            game = "document.getElementById('game').contentWindow"
            browser.wait_for(f"{game}.Module.veerbirdFrameShownMs !== null ||"
                             f" {game}.document.getElementById('panel').classList.contains('error')",
                             "the game in a frame")
            refused = browser.evaluate(
                f"(() => {{ const w = {game}; try {{ w.Navigator.prototype.getGamepads.call("
                "w.navigator); return false; } catch (e) { return e.name === 'SecurityError'; }"
                " })()")
            if not refused:
                fail("the frame's pads are not refused: the check would see nothing")
            time.sleep(1.0)  # the game's animation frames, each reading the pads
            ended, said = browser.evaluate(
                f"[{game}.Module.veerbirdExitCode, {game}.document.getElementById('panel')"
                ".classList.contains('error') &&"
                f" {game}.document.getElementById('message').textContent]")
            if ended is not None or said:
                fail(f"a page allowed no pads says {said!r} (exit code {ended})")
    finally:
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)


# ---- The figures ----

def first_frame(page_dir, warm):
    """Milliseconds from navigation to the first frame drawn, and the bytes the server sent by
    then, in a fresh browser profile (a first visit). Warm: the browser has drawn WebGL before,
    as a browser that is already open has."""
    server = serve(page_dir)
    try:
        with Browser() as browser:
            if warm:
                browser.navigate("data:text/html,<canvas id=c></canvas>")
                browser.wait_for("document.readyState === 'complete'", "a blank page")
                browser.evaluate("!!document.getElementById('c').getContext('webgl2')")
            server.bytes_sent = 0
            browser.navigate(page_url(server))
            browser.wait_for("Module.veerbirdFrameShownMs !== null", "its first frame")
            # The page's own marks on the way: the files in, the runtime up, the first frame.
            parts = browser.evaluate(
                "Object.fromEntries(performance.getEntriesByType('mark')"
                ".map(m => [m.name.replace('veerbird-', ''), Math.round(m.startTime)]))")
            parts["frame"] = round(browser.evaluate("Module.veerbirdFrameShownMs"))
            return parts, server.bytes_sent
    finally:
        server.shutdown()


def desktop_first_frame(game):
    """The desktop game's wall time from its start to the end of its first frame (its exit)."""
    media = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "media")
    start = time.monotonic()
    run = subprocess.run([os.path.abspath(game), "-headless", "-noerrormsgboxes", "-quitafterframe:1"], cwd=media,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if run.returncode not in (0, 10):
        fail(f"{game} -quitafterframe:1 ended with {run.returncode}")
    return (time.monotonic() - start) * 1000


# Play frames as the browser shows them: one a frame of the browser's, each timed until its last
# pixel is drawn (a one-pixel read waits for it), so that the browser's own drawing of the page
# around the canvas between frames weighs on the next. In blocks with the touch controls hidden
# and shown in turn, so that the machine's load weighs on both alike; medians of the blocks'
# medians.
SHOWN_FRAMES = """
new Promise(done => {
  const blocks = %d, frames = %d, shown = [], hidden = [];
  const gl = Module.canvas.getContext('webgl2'), pixel = new Uint8Array(4);
  const median = t => t.slice().sort((a, b) => a - b)[t.length >> 1];
  let block = 0, times = [];
  const frame = () => {
    const start = performance.now();
    Module._veerbird_step();
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    times.push(performance.now() - start);
    if (times.length < frames) return requestAnimationFrame(frame);
    (block %% 2 ? shown : hidden).push(median(times));
    if (++block === blocks) return done([median(hidden), median(shown)]);
    document.body.classList.toggle('touch', block %% 2 === 1);
    document.querySelector('#dpad .arrow').classList.toggle('held', block %% 2 === 1);
    times = [];
    requestAnimationFrame(frame);
  };
  document.body.classList.remove('touch');
  requestAnimationFrame(frame);
})
"""


def shown_frame_ms(page_dir, blocks=16, frames=30):
    server = serve(page_dir)
    try:
        with Browser() as browser:
            browser.open_game(server, [f"-constantframetime:{FRAME_SECONDS}"])
            browser.key("Enter", True)
            for _ in range(20):
                browser.step()  # into play
            browser.key("Enter", False)
            # 16 blocks of 30 frames end before the first wave reaches the bird, which holds still.
            return browser.evaluate(SHOWN_FRAMES % (blocks, frames), await_promise=True)
    finally:
        server.shutdown()


def bench(page_dir, count, game=None):
    server = serve(page_dir)
    try:
        with Browser() as browser:
            browser.navigate(page_url(server, bench=str(count)))
            browser.wait_for("Module.veerbirdBench !== null", "the benchmark's figures")
            result = browser.evaluate("Module.veerbirdBench")
    finally:
        server.shutdown()
    runs = 3
    cold = [first_frame(page_dir, warm=False) for _ in range(runs)]
    warm = [first_frame(page_dir, warm=True) for _ in range(runs)]
    result["first_visit_bytes"] = cold[0][1]
    result["first_visit_bytes_goal"] = 900_000
    result["first_frame_ms_cold"] = statistics.median(t["frame"] for t, _ in cold)
    result["first_frame_ms_warm"] = statistics.median(t["frame"] for t, _ in warm)
    result["first_frame_parts_ms_warm"] = sorted((t for t, _ in warm), key=lambda t: t["frame"])[1]
    if game:
        desktop = statistics.median(desktop_first_frame(game) for _ in range(runs))
        result["desktop_first_frame_ms"] = desktop
        result["first_frame_ratio_warm"] = result["first_frame_ms_warm"] / desktop
        result["first_frame_ratio_cold"] = result["first_frame_ms_cold"] / desktop
        result["first_frame_ratio_goal"] = 1.5
    plain, touch_shown = shown_frame_ms(page_dir)
    result["shown_frame_ms"] = plain
    result["shown_frame_ms_touch_controls"] = touch_shown
    result["touch_controls_ratio"] = touch_shown / plain
    result["touch_controls_ratio_goal"] = 1.05
    print(json.dumps(result))


def main(argv):
    commands = {"frames": (frames, 3), "touch": (touch, 3), "failures": (failures, 1),
                "layout": (layout, 1), "offline": (offline, 1), "zip": (static_host, 1),
                "controls": (controls, 1),
                "bench": (bench, 2)}
    if len(argv) >= 2 and argv[1] in commands:
        command, needed = commands[argv[1]]
        args = argv[2:]
        if len(args) >= needed:
            if argv[1] == "bench":
                args[1] = int(args[1])
            command(*args)
            return
    fail(__doc__.strip().splitlines()[3].strip() + " ...")


if __name__ == "__main__":
    main(sys.argv)
