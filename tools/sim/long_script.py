#!/usr/bin/env python3
"""Writes a long key script for veerbird-sim: a fixed walk through the keys, a turn every few
frames and Enter now and then, so that one run plays many games and restarts. The other builds'
checks (tools/ci/windows.sh, tools/ci/web.sh) compare their simulators' traces of it with the
Linux one's.

    tools/sim/long_script.py FRAMES OUT
"""
import sys


def main():
    if len(sys.argv) != 3 or not sys.argv[1].isdigit():
        sys.exit("usage: long_script.py FRAMES OUT")
    frames = int(sys.argv[1])
    keys = ["Left", "Right", "Up", "Down", "Left+Up", "Right+Down", "Up+Right", "Down+Left", "-"]
    state, frame, lines = 12345, 0, []
    while frame < frames:
        state = (state * 214013 + 2531011) % (1 << 32)
        pick = (state >> 16) % 40
        lines.append(f"{frame} {'Enter' if pick == 0 else keys[pick % len(keys)]}")
        frame += 3 + (state >> 8) % 37
    with open(sys.argv[2], "w") as out:
        out.write("\n".join(lines) + "\n")


main()
