#!/usr/bin/env python3
"""Writes a SEG-2 line for the memory bench: FILES field records of CHANNELS
traces of SAMPLES 32-bit integer samples, little-endian, one file per record
(1001.sg2, 1002.sg2, ...; the record number comes from the name).

Usage: seg2_line.py DIR FILES CHANNELS SAMPLES
"""
import os
import random
import struct
import sys


def strings(items):
    out = b""
    for s in items:
        text = s.encode() + b"\0"
        out += struct.pack("<H", 2 + len(text)) + text
    out += struct.pack("<H", 0)
    while len(out) % 4:
        out += b"\0"
    return out


def record(channels, samples, rng):
    pointers = 4 * channels
    head = struct.pack("<HHHHBBBBBB", 0x3A55, 1, pointers, channels, 1, 0, 0, 1, 0x0A, 0)
    head += b"\0" * (32 - len(head))
    body = b""
    offsets = []
    start = 32 + pointers + len(strings([]))
    for c in range(1, channels + 1):
        offsets.append(start + len(body))
        s = strings(["CHANNEL_NUMBER %d" % c, "SAMPLE_INTERVAL 0.002"])
        data = struct.pack("<%di" % samples, *(rng.randint(-30000, 30000) for _ in range(samples)))
        desc = struct.pack("<HHIIB", 0x4422, 32 + len(s), len(data), samples, 2)
        desc += b"\0" * (32 - len(desc))
        body += desc + s + data
    return head + struct.pack("<%dI" % channels, *offsets) + strings([]) + body


def main():
    folder, files, channels, samples = sys.argv[1], *map(int, sys.argv[2:5])
    one = record(channels, samples, random.Random(1))
    for k in range(files):
        with open(os.path.join(folder, "%d.sg2" % (1001 + k)), "wb") as f:
            f.write(one)


if __name__ == "__main__":
    main()
