"""Minimal reader for X11 PCF bitmap fonts (gzip-compressed or plain).

Returns {codepoint: [row bitmasks, leftmost pixel in the highest bit]} for a
font whose glyphs all share one cell size.
"""
import gzip
import struct

PCF_METRICS = 1 << 2
PCF_BITMAPS = 1 << 3
PCF_BDF_ENCODINGS = 1 << 5
PCF_BDF_ACCELERATORS = 1 << 8
PCF_ACCELERATORS = 1 << 1


def _fmt(fmt):
    return '>' if fmt & 4 else '<'


def read_pcf(path):
    data = gzip.open(path).read() if path.endswith('.gz') else open(path, 'rb').read()
    if data[:4] != b'\x01fcp':
        raise ValueError(path + ': not a PCF font')
    (count,) = struct.unpack_from('<I', data, 4)
    tables = {}
    for i in range(count):
        t, fmt, size, off = struct.unpack_from('<IIII', data, 8 + 16 * i)
        tables[t] = (fmt, off)

    def table(t):
        fmt, off = tables[t]
        (fmt2,) = struct.unpack_from('<I', data, off)
        return fmt2, off + 4

    # Font ascent/descent from the accelerators.
    acc = PCF_BDF_ACCELERATORS if PCF_BDF_ACCELERATORS in tables else PCF_ACCELERATORS
    fmt, p = table(acc)
    e = _fmt(fmt)
    ascent, descent = struct.unpack_from(e + 'ii', data, p + 8)

    fmt, p = table(PCF_METRICS)
    e = _fmt(fmt)
    metrics = []
    if fmt & 0x100:  # compressed
        (n,) = struct.unpack_from(e + 'H', data, p)
        p += 2
        for i in range(n):
            lb, rb, w, a, d = (b - 0x80 for b in data[p:p + 5])
            metrics.append((lb, rb, w, a, d))
            p += 5
    else:
        (n,) = struct.unpack_from(e + 'I', data, p)
        p += 4
        for i in range(n):
            lb, rb, w, a, d, _ = struct.unpack_from(e + 'hhhhhH', data, p)
            metrics.append((lb, rb, w, a, d))
            p += 12

    fmt, p = table(PCF_BITMAPS)
    e = _fmt(fmt)
    (n,) = struct.unpack_from(e + 'I', data, p)
    offsets = struct.unpack_from(e + '%dI' % n, data, p + 4)
    p += 4 + 4 * n + 16
    pad = 1 << (fmt & 3)
    msbit = bool(fmt & 8)
    bitmaps = data[p:]

    fmt, p = table(PCF_BDF_ENCODINGS)
    e = _fmt(fmt)
    c1, c2, r1, r2, default = struct.unpack_from(e + 'HHHHH', data, p)
    p += 10
    glyphs = {}
    cols = c2 - c1 + 1
    for r in range(r1, r2 + 1):
        for c in range(c1, c2 + 1):
            (gi,) = struct.unpack_from(e + 'H', data, p + 2 * ((r - r1) * cols + (c - c1)))
            if gi == 0xFFFF:
                continue
            cp = (r << 8) | c
            lb, rb, w, a, d = metrics[gi]
            gw = rb - lb
            stride = ((gw + 7) // 8 + pad - 1) // pad * pad
            rows = []
            for y in range(ascent + descent):
                gy = y - (ascent - a)
                bits = 0
                if 0 <= gy < a + d:
                    base = offsets[gi] + gy * stride
                    for x in range(gw):
                        byte = bitmaps[base + x // 8]
                        bit = (byte >> (7 - x % 8)) & 1 if msbit else (byte >> (x % 8)) & 1
                        if bit and 0 <= lb + x < 8:
                            bits |= 0x80 >> (lb + x)
                rows.append(bits)
            glyphs[cp] = rows
    return ascent + descent, glyphs
