#!/usr/bin/env python3
"""Prints a PNG's pixels with the character rows named on the command line
blanked: a qlook snapshot compared without its clock lines.

    png_rows.py FILE.png ROW...   (text rows, 0-based, of a 25-row screen)
"""
import struct
import sys
import zlib


def pixels(path):
    data = open(path, "rb").read()
    pos, idat, width, height, bpp = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
            bpp = max(1, channels * depth // 8)
            stride = (width * channels * depth + 7) // 8
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return rows


rows = pixels(sys.argv[1])
cell = len(rows) // 25
blank = {int(r) for r in sys.argv[2:]}
for y, row in enumerate(rows):
    sys.stdout.write("-\n" if y // cell in blank else row.hex() + "\n")
