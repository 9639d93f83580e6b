#!/usr/bin/env python3
"""Replays in headless Chromium: the page plays a game on its own animation frames with real key
events, recording it (-record) and tracing it (-trace); and the page's own keeping of a run's
best game, its "Save best replay" button and a replay dropped on the canvas.

    replay_browser.py record PAGE_DIR OUT_DIR   OUT_DIR/browser.journal and browser.jsonl
    replay_browser.py page PAGE_DIR OUT_DIR     OUT_DIR/saved.replay, as the button saved it

Uses tools/web/devtools.py's DevTools client."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web"))
from devtools import Browser, fail, serve  # noqa: E402


def read_file(browser, path):
    data = browser.read_file(path)
    return None if data is None else data.decode("utf-8")


def press(browser, code, seconds=0.15):
    browser.key(code, True)
    time.sleep(seconds)
    browser.key(code, False)


def escape(browser):
    browser.key("Escape", True)
    browser.key("Escape", False)


def play_a_game(browser, trace):
    """Enter on the title, Left for a moment, until the bird is shot down; then Escape."""
    def states():
        text = read_file(browser, trace) or ""
        return [json.loads(line)["state"] for line in text.splitlines()]

    time.sleep(1.0)
    press(browser, "Enter")
    press(browser, "ArrowLeft", 0.3)
    deadline = time.monotonic() + 90
    while 3 not in states():
        if time.monotonic() > deadline:
            fail("the bird was not shot down within 90 s")
        if browser.evaluate("Module.veerbirdExitCode") is not None:
            fail("the run ended during the game")
        time.sleep(0.5)
    time.sleep(1.0)
    escape(browser)
    browser.wait_for("Module.veerbirdExitCode !== null", "the run's end", 30)
    code = browser.evaluate("Module.veerbirdExitCode")
    if code not in (0, 10):
        fail(f"the page's run ended with {code}")


def record(page_dir, out_dir):
    server = serve(page_dir)
    browser = Browser()
    try:
        browser.open_game(server, ["-record:/browser.journal", "-trace:/browser.jsonl"],
                          step=False)
        play_a_game(browser, "/browser.jsonl")
        for name in ("browser.journal", "browser.jsonl"):
            text = read_file(browser, "/" + name)
            if not text:
                fail(f"the page wrote no {name}")
            with open(os.path.join(out_dir, name), "w") as out:
                out.write(text)
    finally:
        browser.close()
        server.shutdown()
    print(f"replay_browser: a game recorded in the page in {out_dir}")


def page(page_dir, out_dir):
    server = serve(page_dir)
    browser = Browser()
    try:
        # A game of the page's own: its best game is kept in the page's storage.
        browser.open_game(server, ["-trace:/kept.jsonl"], step=False)
        play_a_game(browser, "/kept.jsonl")
        best = browser.evaluate("localStorage.getItem('veerbird-replay-best')")
        if not best or not best.startswith("veerbird-journal 1\n"):
            fail("the page kept no best game")
        # The button saves it as a file.
        browser.call("Browser.setDownloadBehavior", session=False, behavior="allow",
                     downloadPath=out_dir)
        enabled = browser.evaluate(
            "[...document.querySelectorAll('#actions button')].filter(b => "
            "b.textContent === 'Save best replay' && !b.disabled).length")
        if enabled != 1:
            fail("no 'Save best replay' button to press")
        browser.evaluate("[...document.querySelectorAll('#actions button')].find(b => "
                         "b.textContent === 'Save best replay').click(); true")
        saved = os.path.join(out_dir, "veerbird-best.replay")
        deadline = time.monotonic() + 20
        while not (os.path.exists(saved) and open(saved).read() == best):
            if time.monotonic() > deadline:
                fail("'Save best replay' saved no file, or another one")
            time.sleep(0.2)
        os.replace(saved, os.path.join(out_dir, "saved.replay"))
        # Dropped on the canvas, it plays after a reload and ends the run with its last frame.
        browser.evaluate(
            "(() => { const d = new DataTransfer();"
            f" d.items.add(new File([{json.dumps(best)}], 'best.replay'));"
            " Module.canvas.dispatchEvent(new DragEvent('drop', {dataTransfer: d,"
            " bubbles: true, cancelable: true})); return true; })()")
        browser.wait_for("location.search === '?replay=1' && typeof Module !== 'undefined' && "
                         "Module.calledRun === true", "the page of the dropped replay")
        browser.wait_for("Module.veerbirdExitCode !== null", "the replay's end", 120)
        code = browser.evaluate("Module.veerbirdExitCode")
        said = browser.message() or ""
        if code not in (0, 10) or "parts from" in said:
            fail(f"the dropped replay ended with {code}: {said}")
    finally:
        browser.close()
        server.shutdown()
    print("replay_browser: the page kept its best game, saved it, and played it dropped")


def main(argv):
    if len(argv) == 4 and argv[1] == "record":
        record(argv[2], argv[3])
    elif len(argv) == 4 and argv[1] == "page":
        page(argv[2], argv[3])
    else:
        fail(__doc__.strip().splitlines()[2].strip() + " ...")


if __name__ == "__main__":
    main(sys.argv)
