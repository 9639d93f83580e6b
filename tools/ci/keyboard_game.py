#!/usr/bin/env python3
"""A whole game played with the real keyboard: the game runs under Wine on an X server, and
xdotool presses its keys, which reach it through the system's GetAsyncKeyState. The game
captures a frame every few frames; each is read as the title, play or the result, and the
screens must come in the game's order: Enter starts a game, Left sets the bird flying (the sky
moves behind it), Alt+Enter goes full screen and back while the game goes on, the bird is shot
down, Enter goes back to the title, and Escape quits.

    keyboard_game.py WINE GAME_DIR TITLE_REFERENCE_PNG

DISPLAY and WINEPREFIX come from the environment."""

import os
import re
import struct
import subprocess
import sys
import time
import zlib

STRIDE = 30  # frames between captures
LAST_FRAME = 9000  # about two and a half minutes at 60 Hz: far more than a game needs


def fail(message):
    print(f"keyboard_game: {message}", file=sys.stderr)
    sys.exit(1)


def read_png(path):
    """(width, height, channels, rows) of an 8-bit, non-interlaced RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: not 8-bit RGB or RGBA")
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                corner = previous[i - channels] if i >= channels else 0
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc
                                      else corner)) & 0xFF
        rows.append(line)
        previous = line
    return width, height, channels, rows


def bright_pixels(image, x0, y0, x1, y1):
    """Pixels of text white in a box: nothing else on the screens is that bright."""
    _, _, channels, rows = image
    count = 0
    for y in range(y0, y1):
        row = rows[y]
        for x in range(x0, x1):
            i = x * channels
            if row[i] > 200 and row[i + 1] > 200 and row[i + 2] > 200:
                count += 1
    return count


def differing_pixels(image, reference, x0, y0, x1, y1):
    """Pixels of a box that differ from the reference's by more than 64 in some channel."""
    _, _, channels, rows = image
    _, _, ref_channels, ref_rows = reference
    count = 0
    for y in range(y0, y1):
        for x in range(x0, x1):
            if any(abs(rows[y][x * channels + c] - ref_rows[y][x * ref_channels + c]) > 64
                   for c in range(3)):
                count += 1
    return count


def screen(image, title):
    """Which of the game's screens a decoded capture shows."""
    if image[:2] != title[:2]:
        return f"a {image[0]}x{image[1]} frame"
    if bright_pixels(image, 4, 4, 120, 40) >= 20:  # the record, top left, shows only in play
        return "play"
    # The title and the result differ in their centred text alone.
    changed = differing_pixels(image, title, 200, 250, 600, 450)
    if changed < 20:
        return "title"
    if bright_pixels(image, 200, 330, 600, 440) >= 200:
        return "result"
    return "unknown"


def column_profile(image):
    """The brightness of each column, summed over rows clear of the record and the bird."""
    width, height, channels, rows = image
    profile = [0] * width
    for y in list(range(60, 260)) + list(range(340, height)):
        row = rows[y]
        for x in range(width):
            profile[x] += row[x * channels + 1]
    return profile


def sky_shift(image, reference, most=500):
    """How many pixels right of the reference's the sky lies, by the columns' brightness: the
    camera follows the bird, so the sky moves right when the bird flies left."""
    moved, still = column_profile(image), column_profile(reference)
    width = len(moved)
    best = None
    for shift in range(-most, most + 1):
        lo, hi = max(0, shift), min(width, width + shift)
        error = sum(abs(moved[x] - still[x - shift]) for x in range(lo, hi)) / (hi - lo)
        if best is None or error < best[0]:
            best = (error, shift)
    return best[1]


def key(window, *names, seconds=0.15):
    """Holds the keys, pressed in order, for a while; released in the other order."""
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
    for name in names:
        subprocess.run(["xdotool", "keydown", name], check=True)
    time.sleep(seconds)
    for name in reversed(names):
        subprocess.run(["xdotool", "keyup", name], check=True)


def size_of(window):
    """The window's width and height on the X server."""
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                           capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in shell.split())
    return int(values["WIDTH"]), int(values["HEIGHT"])


def wait_for_size(window, wanted, what):
    deadline = time.monotonic() + 10
    while size_of(window) != wanted:
        if time.monotonic() > deadline:
            fail(f"{what}: the window is {size_of(window)}, not {wanted}")
        time.sleep(0.1)


def main():
    if len(sys.argv) != 4:
        fail("usage: keyboard_game.py WINE GAME_DIR TITLE_REFERENCE_PNG")
    wine, game_dir, title_path = sys.argv[1:]
    title = read_png(title_path)
    names = {frame: f"key-{frame}.png" for frame in range(STRIDE, LAST_FRAME, STRIDE)}
    for name in names.values():
        if os.path.exists(os.path.join(game_dir, name)):
            os.remove(os.path.join(game_dir, name))
    arguments = [wine, "./veerbird.exe", "-automation", f"-quitafterframe:{LAST_FRAME}"]
    arguments += [f"-capture:{frame}:{name}" for frame, name in names.items()]
    log = open(os.path.join(game_dir, "keyboard.log"), "w")
    game = subprocess.Popen(arguments, cwd=game_dir, stdout=log, stderr=subprocess.STDOUT)
    seen = []  # (frame, screen) as each capture is read

    def newest():
        """The screen of the newest capture, once it is whole, and its frame."""
        done = [f for f, n in names.items() if os.path.exists(os.path.join(game_dir, n))]
        if len(done) < 2:
            return None, None
        frame = sorted(done)[-2]  # the one before the newest is surely written whole
        if not seen or seen[-1][0] != frame:
            image = read_png(os.path.join(game_dir, names[frame]))
            seen.append((frame, screen(image, title)))
        return seen[-1]

    def wait_for(wanted, seconds, after=0):
        """The first frame seen, past a frame, showing one of the wanted screens."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if game.poll() is not None:
                fail(f"the game exited with {game.returncode} while waiting for {wanted}; "
                     f"screens seen: {seen}")
            frame, kind = newest()
            if kind in wanted and frame > after:
                return frame
            time.sleep(0.2)
        fail(f"no {wanted} screen within {seconds} s; screens seen: {seen}")

    def in_play_again(after):
        """The first frame of play or result past a frame. Alt+Enter makes the device again and
        with it a fresh game on the title, which the still-held Enter starts at once, unless the
        key was let go before the new device came (a loaded machine): then Enter starts it."""
        frame = wait_for(["title", "play", "result"], 20, after)
        if newest()[1] == "title":
            key(window, "Return")
            frame = wait_for(["play", "result"], 20, frame)
        return frame

    try:
        wait_for(["title"], 60)
        window = None
        for _ in range(50):
            found = subprocess.run(["xdotool", "search", "--name", "Veerbird"],
                                   capture_output=True, text=True).stdout.split()
            if found:
                window = found[0]
                break
            time.sleep(0.1)
        if window is None:
            fail("the game's window was not found")
        key(window, "Return")
        started = wait_for(["play"], 20)
        # The bird starts still; Left sets it flying left, and the sky moves right behind it.
        key(window, "Left", seconds=0.5)
        released = max(f for f, n in names.items() if os.path.exists(os.path.join(game_dir, n)))
        after = released + STRIDE
        while not os.path.exists(os.path.join(game_dir, names[after + STRIDE])):
            if game.poll() is not None:
                fail(f"the game exited with {game.returncode} after Left")
            time.sleep(0.1)
        image = read_png(os.path.join(game_dir, names[after]))
        shift = sky_shift(image, title)
        if screen(image, title) != "play" or shift < 40:
            fail(f"after Left the sky moved {shift} pixels right by frame {after}, not 40 or more")
        # Alt+Enter, in play, where Enter alone does nothing: full screen, a window over the
        # whole display, and back, while the game goes on.
        display = tuple(int(v) for v in subprocess.run(
            ["xdotool", "getdisplaygeometry"], capture_output=True, text=True,
            check=True).stdout.split())
        windowed = size_of(window)
        key(window, "alt", "Return")
        wait_for_size(window, display, "Alt+Enter from a window")
        full = in_play_again(after)
        key(window, "alt", "Return")
        wait_for_size(window, windowed, "Alt+Enter from full screen")
        in_play_again(full)
        shot = wait_for(["result"], 120)
        # Back to the title, where Enter, if still held, starts the next game at once.
        key(window, "Return")
        back = wait_for(["title", "play"], 20)
        key(window, "Escape")
        try:
            code = game.wait(20)
        except subprocess.TimeoutExpired:
            fail("Escape did not quit the game")
        log.close()
        with open(os.path.join(game_dir, "keyboard.log")) as f:
            ended = re.search(r"The run ended after (\d+) frames", f.read())
        # The captures still to come are not written, and a run that misses one says so.
        if code != 12 or not ended:
            fail(f"the game exited with {code} after Escape, not with the unwritten captures")
        print(f"keyboard_game: title, Enter, play from frame {started}, Left moved the sky "
              f"{shift} px right by frame {after}, Alt+Enter to {display[0]}x{display[1]} and "
              f"back to {windowed[0]}x{windowed[1]}, shot down by frame {shot}"
              f", Enter, a new start by frame {back}, Escape quit after frame {ended.group(1)}")
    finally:
        if game.poll() is None:
            game.kill()
        log.close()
        for name in names.values():
            path = os.path.join(game_dir, name)
            if os.path.exists(path):
                os.remove(path)


if __name__ == "__main__":
    main()
