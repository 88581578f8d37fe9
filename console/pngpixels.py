#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the pixels of a PNG picture as they lie: 8-bit red, green, blue and alpha, row by row.

    pngpixels.py PICTURE.png OUT.rgba

The window's icon goes into the program this way, so that showing the window needs no picture
reader. Takes only what the icon is, a non-interlaced 8-bit RGBA picture (colour type 6), and
exits 1 with a message for anything else. The picture's gamma and chromaticity chunks are left
as they are, as Qt's own PNG reader leaves them: the numbers are the file's.
"""

import os
import struct
import sys
import zlib


def pixels(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG picture")
    pos, header, packed = 8, None, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            packed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 6, 0):
        raise ValueError("not a non-interlaced 8-bit RGBA picture (depth %d, colour type %d, "
                         "interlace %d)" % (depth, colour, interlace))
    rows = zlib.decompress(packed)
    step, stride = 4, width * 4
    if len(rows) != height * (stride + 1):
        raise ValueError("the picture's data is %d bytes, not %d" % (len(rows), height * (stride + 1)))
    out, above = bytearray(), bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = rows[start], bytearray(rows[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - step] if x >= step else 0
            up = above[x]
            upper_left = above[x - step] if x >= step else 0
            if kind == 1:
                row[x] = (row[x] + left) & 0xFF
            elif kind == 2:
                row[x] = (row[x] + up) & 0xFF
            elif kind == 3:
                row[x] = (row[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - upper_left
                near = min((abs(guess - left), 0, left), (abs(guess - up), 1, up),
                           (abs(guess - upper_left), 2, upper_left))
                row[x] = (row[x] + near[2]) & 0xFF
            elif kind != 0:
                raise ValueError("row %d has the unknown filter %d" % (y, kind))
        out += row
        above = row
    return bytes(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pngpixels.py PICTURE.png OUT.rgba")
    try:
        with open(sys.argv[1], "rb") as f:
            data = pixels(f.read())
    except (OSError, ValueError, zlib.error) as e:
        sys.exit("pngpixels.py: %s: %s" % (sys.argv[1], e))
    with open(sys.argv[2] + ".new", "wb") as f:
        f.write(data)
    os.replace(sys.argv[2] + ".new", sys.argv[2])


if __name__ == "__main__":
    main()
