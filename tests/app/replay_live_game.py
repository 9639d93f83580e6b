#!/usr/bin/env python3
"""A game played in real time on an X server of its own, its keys pressed by xdotool, kept by the
game as it keeps every run's best game (in XDG_DATA_HOME at exit); then that journal replayed
with -headless, by the game and by veerbird-sim: the trace and the captured frames, the result
screen's among them, must be the live game's byte for byte; --verify accepts the journal and
refuses a copy with its footer time moved by 1 ms and one with a key pressed, naming the frame.

    replay_live_game.py GAME SIM MEDIA_DIR

Exits 77 (a skip) where Xvfb or xdotool is missing."""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

STRIDE = 30  # frames between captures
LAST_FRAME = 4200  # 70 s at 60 Hz: far more than this game needs


def fail(message):
    print(f"replay_live_game: {message}", file=sys.stderr)
    sys.exit(1)


def start_xvfb(work):
    """An X server on a display it picks; (process, display)."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    if not number.strip():
        fail("Xvfb did not start")
    return server, ":" + number.decode().strip()


def trace_states(path):
    """{frame: state} of a trace written so far (its last line may be cut)."""
    states = {}
    if not os.path.exists(path):
        return states
    with open(path) as trace:
        for line in trace:
            if line.endswith("\n"):
                entry = json.loads(line)
                states[entry["frame"]] = entry["state"]
    return states


def key(window, name, seconds):
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    subprocess.run(["xdotool", "keydown", name], check=True)
    time.sleep(seconds)
    subprocess.run(["xdotool", "keyup", name], check=True)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=240, **kwargs)


def main():
    if len(sys.argv) != 4:
        fail("usage: replay_live_game.py GAME SIM MEDIA_DIR")
    game, sim, media = (os.path.abspath(a) for a in sys.argv[1:])
    for tool in ("Xvfb", "xdotool"):
        if shutil.which(tool) is None:
            print(f"replay_live_game: skipped: {tool} is not installed")
            sys.exit(77)
    work = tempfile.mkdtemp(prefix="veerbird-live-replay-")
    server, display = start_xvfb(work)
    try:
        live_game(game, sim, media, work, display)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


def live_game(game, sim, media, work, display):
    env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=os.path.join(work, "data"),
               HOME=os.path.join(work, "home"))
    env.pop("VEERBIRD_VERBOSE", None)
    os.environ["DISPLAY"] = display  # for xdotool
    live_trace = os.path.join(work, "live.jsonl")
    frames = range(STRIDE, LAST_FRAME, STRIDE)
    args = [game, f"-trace:{live_trace}", f"-quitafterframe:{LAST_FRAME}"]
    args += [f"-capture:{f}:{os.path.join(work, f'live-{f}.png')}" for f in frames]
    log = open(os.path.join(work, "live.log"), "w")
    player = subprocess.Popen(args, cwd=media, env=env, stdout=log, stderr=subprocess.STDOUT)

    def wait_for(what, test, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if player.poll() is not None:
                fail(f"the game exited with {player.returncode} while waiting for {what}: "
                     + open(os.path.join(work, "live.log")).read()[-2000:])
            found = test()
            if found is not None:
                return found
            time.sleep(0.1)
        fail(f"no {what} within {seconds} s")

    try:
        wait_for("the title", lambda: 0 in trace_states(live_trace).values() or None, 60)
        window = wait_for("the window", lambda: (run(["xdotool", "search", "--name", "Veerbird"],
                                                     env=env).stdout.split() or [None])[0], 20)
        key(window, "Return", 0.15)
        wait_for("play", lambda: 2 in trace_states(live_trace).values() or None, 20)
        key(window, "Left", 0.3)
        shot = wait_for("the result", lambda: next(
            (f for f, s in sorted(trace_states(live_trace).items()) if s == 3), None), 90)
        time.sleep(1.0)
        key(window, "Return", 0.15)  # back to the title
        time.sleep(0.5)
        key(window, "Escape", 0.1)
        code = player.wait(30)
    finally:
        if player.poll() is None:
            player.kill()
        log.close()
    said = open(os.path.join(work, "live.log")).read()
    # The captures the run did not reach are not written, and a run that misses one says so.
    if code != 12 or not re.search(r"The run ended after \d+ frames", said):
        fail(f"the game exited with {code} after Escape:\n{said[-2000:]}")

    replays = os.path.join(work, "data", "veerbird", "replays")
    kept = os.listdir(replays) if os.path.isdir(replays) else []
    if len(kept) != 1 or not kept[0].startswith("best-") or not kept[0].endswith(".replay"):
        fail(f"the run's best game was not kept in {replays}: {kept}")
    journal = os.path.join(replays, kept[0])
    with open(journal) as f:
        text = f.read()
    # One line a frame between the start line and "end", the first with its number.
    lines = text.split("\n")
    begin = next(i for i, line in enumerate(lines) if line.startswith("start launch")) + 1
    frame_lines = lines[begin:lines.index("end")]
    first = int(frame_lines[0].split(" ", 1)[0])
    last = first + len(frame_lines) - 1

    # Replayed headless: the same trace and the same pictures, frame for frame.
    replay_trace = os.path.join(work, "replay.jsonl")
    shots = [f for f in frames if first <= f <= last]
    args = [game, "-headless", f"-replay:{journal}", f"-trace:{replay_trace}"]
    args += [f"-capture:{f}:{os.path.join(work, f'replay-{f}.png')}" for f in shots]
    replay = run(args, cwd=media, env=env)
    if replay.returncode not in (0, 10):
        fail(f"the replay exited with {replay.returncode}:\n{replay.stderr}")
    live_lines = {json.loads(l)["frame"]: l for l in open(live_trace)}
    replay_lines = open(replay_trace).readlines()
    if [json.loads(l)["frame"] for l in replay_lines] != list(range(first - 1, last + 1)):
        fail(f"the replay's trace does not run from frame {first - 1} to {last}")
    for line in replay_lines[1:]:  # after the made-up title frame
        frame = json.loads(line)["frame"]
        if line != live_lines[frame]:
            fail(f"frame {frame} replayed as\n{line}not as played:\n{live_lines[frame]}")
    results = 0
    for f in shots:
        with open(os.path.join(work, f"live-{f}.png"), "rb") as a, \
                open(os.path.join(work, f"replay-{f}.png"), "rb") as b:
            if a.read() != b.read():
                fail(f"the replay drew frame {f} otherwise than the live game")
        results += json.loads(live_lines[f])["state"] == 3
    if results == 0:
        fail("no capture of the result screen was compared")

    # The simulator: the same trace from the journal alone, and its result checked.
    sim_trace = os.path.join(work, "sim.jsonl")
    ran = run([sim, "--replay", journal, "--trace", sim_trace])
    if ran.returncode != 0 or open(sim_trace).read() != open(replay_trace).read():
        fail(f"veerbird-sim --replay did not write the game's trace ({ran.returncode}):\n"
             f"{ran.stderr}")
    ran = run([sim, "--verify", journal])
    if ran.returncode != 0:
        fail(f"veerbird-sim --verify refused the game's own journal:\n{ran.stderr}")

    # Edited copies: the footer's time 1 ms on, and the Enter of the result screen let go.
    shot_down = re.search(r" shotdown=(\S+)\n", text)
    moved = text.replace(shot_down.group(0), f" shotdown={float(shot_down.group(1)) + 1:.9g}\n")
    # Enter held in a frame of play, where the rules do not ask for it: the journal holds an
    # answer the rules never asked for.
    state = {f: json.loads(live_lines[f])["state"] for f in range(first, last + 1)}
    play = [f for f in range(first + 1, last) if state[f - 1] == state[f] == 2]
    line = frame_lines[play[len(play) // 2] - first] if play else ""
    if "/" not in line:
        fail(f"the journal has no frame of play to edit: {line!r}")
    edited = list(lines)
    edited[begin + play[len(play) // 2] - first] = line.replace("/", "E/", 1)
    pressed = "\n".join(edited)
    for label, copy, says in (
            ("footer", moved, rf"game 1 parts from the rules at frame {shot}: "),
            ("key", pressed, rf"in game 1, the rules part from it at frame {play[len(play) // 2]}"
                             rf" \(line {begin + play[len(play) // 2] - first + 1}\): the "
                             rf"program asked no more, where the journal has the key Enter held")):
        path = os.path.join(work, f"{label}.replay")
        with open(path, "w") as f:
            f.write(copy)
        ran = run([sim, "--verify", path])
        if ran.returncode != 1 or not re.match(re.escape(path) + ": " + says, ran.stderr):
            fail(f"--verify of the copy with its {label} edited: {ran.returncode}\n{ran.stderr}")
    print(f"replay_live_game: played from frame {first}, shot down at frame {shot}, kept to "
          f"frame {last}; the replay's trace and {len(shots)} frames ({results} of the result) "
          f"as played; --verify took the journal and refused both edited copies")


if __name__ == "__main__":
    main()
