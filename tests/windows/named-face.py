#!/usr/bin/python3
"""Writes a copy of a TrueType font that carries another face's names, for the
Wine test prefix only (never shipped).

Usage: named-face.py SOURCE DEST FAMILY [JAPANESE-FAMILY]
The copy's family, full and typographic family names become FAMILY (and
JAPANESE-FAMILY for the Japanese name records, where given), its PostScript
name FAMILY without blanks; glyphs and metrics stay the source's. Wine's
DirectWrite lists its typographic font families from the font files alone
(its face replacements reach only GDI and DirectWrite's older family list),
so a face the program asks for by name must exist as a file to be found there.
"""

import sys

from fontTools.ttLib import TTFont

FAMILY, FULL, POSTSCRIPT, TYPOGRAPHIC_FAMILY = 1, 4, 6, 16
JAPANESE = {0x0411}  # Windows language ID of the name records


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__.split("\n\n")[1])
    source, dest, family = sys.argv[1:4]
    japanese = sys.argv[4] if len(sys.argv) == 5 else family
    font = TTFont(source)
    names = font["name"]
    for record in names.names:
        if record.nameID in (FAMILY, FULL, TYPOGRAPHIC_FAMILY):
            windows_japanese = record.platformID == 3 and record.langID in JAPANESE
            record.string = japanese if windows_japanese else family
        elif record.nameID == POSTSCRIPT:
            record.string = family.replace(" ", "")
    font.save(dest)


if __name__ == "__main__":
    main()
