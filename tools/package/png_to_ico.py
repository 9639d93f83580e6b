#!/usr/bin/env python3
"""Wraps a square PNG of at most 256 pixels a side in an .ico file (Windows reads PNG entries).

png_to_ico.py IN.png OUT.ico
"""
import struct
import sys


def main() -> int:
    if len(sys.argv) != 3:
        print("usage: png_to_ico.py IN.png OUT.ico", file=sys.stderr)
        return 2
    png = open(sys.argv[1], "rb").read()
    if png[:8] != b"\x89PNG\r\n\x1a\n" or png[12:16] != b"IHDR":
        print(f"png_to_ico.py: {sys.argv[1]} is not a PNG file", file=sys.stderr)
        return 1
    width, height = struct.unpack(">II", png[16:24])
    if width != height or not 0 < width <= 256:
        print(f"png_to_ico.py: {width} x {height}: an icon is square, at most 256", file=sys.stderr)
        return 1
    side = width % 256  # 0 stands for 256
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(png), 6 + 16)
    with open(sys.argv[2], "wb") as out:
        out.write(header + entry + png)
    return 0


if __name__ == "__main__":
    sys.exit(main())
