#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Cuts the faces the window draws with down to the characters of its own texts.

    fontsubset.py collect --texts DIR [--texts DIR ...] --out CHARS.txt
    fontsubset.py subset --chars CHARS.txt --out-dir DIR
                  --face FILE FAMILY NEW_FAMILY STYLE OUT_NAME [--face ...]

collect gathers every non-ASCII character in the files under the --texts folders (captions,
hints, tooltips, wherever they are kept: sources, forms, hint files) and all of printable ASCII
(digits, Latin letters and punctuation for numbers, paths and typed text). It rewrites CHARS.txt
only when the characters change, so that the faces are cut again only then.

subset takes each face FAMILY (e.g. "Noto Serif CJK SC") from the font or collection FILE, keeps
only the characters of CHARS.txt, with every layout feature and the hinting, and writes it as
OUT_NAME under --out-dir, renamed NEW_FAMILY/STYLE so that it is never taken for the whole face.
The copyright, licence and trademark notices stay in the name table. Exits 1 with a message when
a face is not in its file.

Run with the Python of Debian's fonttools (the interpreter of pyftsubset).
"""

import argparse
import os
import sys

from fontTools import subset
from fontTools.ttLib import TTCollection, TTFont


def collect_characters(folders):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for folder in folders:
        for root, _, files in os.walk(folder):
            for name in files:
                try:
                    with open(os.path.join(root, name), encoding="utf-8") as f:
                        text = f.read()
                except (UnicodeDecodeError, OSError):
                    continue  # pictures and other binary files hold no texts
                chars.update(c for c in text if ord(c) > 0x7F and c.isprintable())
    return "".join(sorted(chars))


def open_face(path, family):
    """The face of `family` (name ID 1) in the font or collection at `path`."""
    if path.endswith((".ttc", ".otc")):
        for index in range(len(TTCollection(path, lazy=True).fonts)):
            font = TTFont(path, fontNumber=index, lazy=False)
            if font["name"].getDebugName(1) == family:
                return font
            font.close()
    else:
        font = TTFont(path)
        if font["name"].getDebugName(1) == family:
            return font
    sys.exit(f"{path}: no face of family '{family}'")


def rename(font, family, style):
    full = family if style == "Regular" else f"{family} {style}"
    postscript = f"{family.replace(' ', '')}-{style}"
    name = font["name"]
    version = name.getDebugName(5) or ""
    name.names = [n for n in name.names if n.nameID not in (1, 2, 3, 4, 6, 16, 17, 21, 22)]
    for name_id, text in ((1, family), (2, style), (3, f"{version};{postscript}"),
                          (4, full), (6, postscript)):
        name.setName(text, name_id, 3, 1, 0x409)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [postscript]
        top = cff.topDictIndex[0]
        top.FullName = full
        top.FamilyName = family


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    collect = commands.add_parser("collect")
    collect.add_argument("--texts", action="append", required=True)
    collect.add_argument("--out", required=True)
    cut = commands.add_parser("subset")
    cut.add_argument("--chars", required=True)
    cut.add_argument("--out-dir", required=True)
    cut.add_argument("--face", nargs=5, action="append", required=True,
                     metavar=("FILE", "FAMILY", "NEW_FAMILY", "STYLE", "OUT_NAME"))
    args = parser.parse_args()

    if args.command == "collect":
        chars = collect_characters(args.texts) + "\n"
        try:
            with open(args.out, encoding="utf-8") as f:
                if f.read() == chars:
                    return
        except OSError:
            pass
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(chars)
        return

    with open(args.chars, encoding="utf-8") as f:
        chars = f.read().rstrip("\n")
    options = subset.Options()
    options.layout_features = ["*"]  # shaped exactly as by the whole face
    options.name_IDs = ["*"]         # copyright, licence and trademark notices stay
    options.hinting = True
    options.notdef_outline = True
    os.makedirs(args.out_dir, exist_ok=True)
    for path, family, new_family, style, out_name in args.face:
        font = open_face(path, family)
        subsetter = subset.Subsetter(options)
        subsetter.populate(text=chars)
        subsetter.subset(font)
        rename(font, new_family, style)
        font.save(os.path.join(args.out_dir, out_name))


if __name__ == "__main__":
    main()
