"""The small CDP line of the velocity-analysis screen tests: CDPs 101 to 105
of 12 traces (offsets 100 to 1200 m), 500 samples at 2 ms, one reflector at
400 ms with a stacking velocity of 2000 m/s (a Ricker wavelet on the
hyperbola).

Usage: velocity_line.py OUT
"""
import math
import struct
import sys

with open(sys.argv[1], "wb") as f:
    for cdp in range(101, 106):
        for t in range(12):
            x = 100 * (t + 1)
            h = [0] * 120
            h[0], h[1], h[11], h[13], h[14], h[18], h[34], h[57], h[58] = 1, 12, cdp, t + 1, 1, x, 1, 500, 2000
            tx = math.sqrt(0.4 ** 2 + (x / 2000.0) ** 2)
            s = []
            for i in range(500):
                a = (i * 0.002 - tx) / 0.008
                s.append(int(8000 * (1 - 2 * a * a) * math.exp(-a * a)))
            f.write(struct.pack("<120h", *h) + struct.pack("<500h", *s))
