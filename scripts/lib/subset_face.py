#!/usr/bin/python3
"""Cuts a TrueType face down to the characters the browser page draws first, renamed.

  subset_face.py SOURCE.ttf OUTPUT.ttf FAMILY

The page starts with these small faces (the form, its menus and its messages are
drawn from printable ASCII, Latin-1 and a little punctuation) and fetches the whole
face only when a field is given a character outside them. The outlines and advances
of the characters kept are the source's, byte for byte, so the picture is the same.
Hinting, glyph names and the layout tables go: the rasteriser reads none of them.

The faces' licences allow a modified face to be passed on under another name: the
Bitstream Vera terms of DejaVu Sans want no "Bitstream" or "Vera" in it, and those of
Liberation Sans no Red Hat trademark ("Liberation") in its names or file name. So
every name record that names the face is replaced by FAMILY; the copyright and the
licence records are kept as they are.

Runs under Debian's own Python (python3-fonttools), not a virtual environment's.
"""

import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# What the first frame, the menus and the messages draw, and what the fields show of
# ordinary typing in Western European languages. U+FFFD stands for malformed text.
CHARACTERS = (list(range(0x20, 0x7F)) + list(range(0xA0, 0x100)) +
              [0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026,
               0x2039, 0x203A, 0x20AC, 0xFFFD])

# Name records that name the face (family, subfamily, unique id, full name, version
# string kept, PostScript name, typographic family and subfamily, and the like).
NAMING = {1: "{family}", 3: "{family} Regular subset", 4: "{family}", 6: "{postscript}",
          16: "{family}", 17: "Regular", 21: "{family}", 22: "Regular"}
KEPT = {0, 2, 5, 13, 14}  # copyright, subfamily, version, licence and its address


def main():
    source, output, family = sys.argv[1:4]
    options = subset.Options()
    options.hinting = False
    options.glyph_names = False
    options.layout_features = []
    options.drop_tables += ["kern", "GSUB", "GPOS", "GDEF", "FFTM", "gasp", "DSIG", "MATH"]
    options.name_IDs = sorted(KEPT | set(NAMING))
    options.notdef_outline = True
    options.recalc_bounds = False
    face = TTFont(source)
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=CHARACTERS)
    subsetter.subset(face)
    names = face["name"]
    values = {"family": family, "postscript": family.replace(" ", "")}
    for record in list(names.names):
        if record.nameID in NAMING:
            record.string = NAMING[record.nameID].format(**values)
        elif record.nameID not in KEPT:
            names.names.remove(record)
    for record in names.names:
        text = record.toUnicode()
        if any(word in text for word in ("Bitstream Vera", "Liberation")) and record.nameID not in (0, 13, 14):
            sys.exit("%s: name record %d still names the source face" % (output, record.nameID))
    face.save(output)


if __name__ == "__main__":
    main()
