#!/usr/bin/env python3
"""Gives a font a family name of its own, keeping its copyright and licence records.

    rename_font.py IN OUT FAMILY

The page ships subsets of Liberation Sans and NanumGothic. Their licence (the SIL Open Font
License) reserves those names for the fonts as their authors made them: a modified copy, a subset
among them, must be presented under another name. Every name record a program shows as the
font's name (family, full, unique and PostScript names, in every language) is replaced; the style
and the rest stay. Needs fontTools (Debian's python3-fonttools)."""

import sys

from fontTools.ttLib import TTFont

FAMILY, STYLE, UNIQUE, FULL, POSTSCRIPT = 1, 2, 3, 4, 6
# Also the CID findfont name, the typographic and WWS family and subfamily, the compatible full
# name and the variations' PostScript prefix.
PRESENTED = {FAMILY, UNIQUE, FULL, POSTSCRIPT, 20, 16, 17, 18, 21, 22, 25}


def main(argv):
    if len(argv) != 4 or not argv[3].strip():
        print("usage: rename_font.py IN OUT FAMILY", file=sys.stderr)
        return 2
    source, target, family = argv[1:]
    font = TTFont(source)
    names = font["name"]
    style = names.getDebugName(STYLE) or "Regular"
    platforms = {(r.platformID, r.platEncID) for r in names.names if r.nameID == FAMILY}
    names.names = [r for r in names.names if r.nameID not in PRESENTED]
    full = family if style == "Regular" else f"{family} {style}"
    postscript = f"{family}-{style}".replace(" ", "")
    for platform, encoding in sorted(platforms or {(3, 1)}):
        language = 0x409 if platform == 3 else 0
        for name_id, text in ((FAMILY, family), (UNIQUE, postscript), (FULL, full),
                              (POSTSCRIPT, postscript)):
            names.setName(text, name_id, platform, encoding, language)
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
