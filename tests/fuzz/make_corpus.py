#!/usr/bin/python3
"""Writes the seed corpora of the fuzz targets into corpus/<target>/.

The seeds are small files of the kinds the tests use: SEG-Y written by
Debian's python3-segyio, SU and SEG-2 from their byte layouts (as the tests'
own writers lay them out), trace files of ours, the decks of
tests/compare/decks and examples/, kelda's worked answers and key scripts.
Run with /usr/bin/python3 from anywhere; files already there are kept (the
crashing inputs found by fuzzing live beside the seeds).
"""
import os
import shutil
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(os.path.dirname(here))


def put(target, name, data):
    d = os.path.join(here, "corpus", target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


def trace_file(traces, samples, code=0, word88_every=0):
    """Traces of ours: 120 little-endian header words, then the samples."""
    out = b""
    for k in range(traces):
        h = [0] * 120
        h[0] = code  # word# 1: record-index code
        h[1] = 92 if code == 0 else 12  # word# 2: record word
        h[7] = k % 4 + 1  # word# 8: channel
        h[11] = k // 4 + 10  # word# 12: CDP
        h[13] = k % 4 + 1  # word# 14: trace number
        h[14] = 1  # word# 15: live
        h[34] = 1  # word# 35: horizontal multiplier
        h[56] = samples  # word# 57
        h[57] = samples  # word# 58: samples
        h[58] = 1000  # word# 59: interval
        h[91] = k // 4 + 1  # word# 92: SSN
        if word88_every and (k + 1) % word88_every == 0:
            h[87] = 1
        out += struct.pack("<120h", *h)
        out += struct.pack("<%dh" % samples, *[(k * 7 + i * 13) % 2000 - 1000 for i in range(samples)])
    return out


def su_file(traces, samples, big):
    e = ">" if big else "<"
    out = b""
    for k in range(traces):
        h = bytearray(240)
        struct.pack_into(e + "i", h, 8, k // 4 + 1)  # fldr
        struct.pack_into(e + "i", h, 12, k % 4 + 1)  # tracf
        struct.pack_into(e + "i", h, 20, k // 4 + 10)  # cdp
        struct.pack_into(e + "h", h, 28, 1)  # trid
        struct.pack_into(e + "i", h, 36, 25 * (k % 4))  # offset
        struct.pack_into(e + "H", h, 114, samples)  # ns
        struct.pack_into(e + "H", h, 116, 1000)  # dt
        out += bytes(h) + struct.pack(e + "%df" % samples, *[float(i - k) for i in range(samples)])
    return out


def seg2_strings(e, strings):
    b = b""
    for s in strings:
        b += struct.pack(e + "H", 2 + len(s) + 1) + s.encode() + b"\0"
    b += struct.pack(e + "H", 0)
    while len(b) % 4:
        b += b"\0"
    return b


def seg2_file(big, fmt, traces, samples):
    e = ">" if big else "<"
    n = traces
    f = struct.pack(e + "HHHH", 0x3A55, 1, 4 * n, n) + bytes([1, 0, 0, 1, 0x0A, 0])
    f += b"\0" * (32 - len(f))
    pointers = len(f)
    f += b"\0" * (4 * n)
    f += seg2_strings(e, ["ACQUISITION_DATE 01/JAN/1990", "SHOT_SEQUENCE_NUMBER 7"])
    f = bytearray(f)
    for i in range(n):
        struct.pack_into(e + "I", f, pointers + 4 * i, len(f))
        if fmt == 1:
            d = struct.pack(e + "%dh" % samples, *range(samples))
        elif fmt == 2:
            d = struct.pack(e + "%di" % samples, *range(samples))
        elif fmt == 4:
            d = struct.pack(e + "%df" % samples, *[float(x) for x in range(samples)])
        elif fmt == 5:
            d = struct.pack(e + "%dd" % samples, *[float(x) for x in range(samples)])
        else:  # 3: 20-bit packed, groups of an exponent word and four mantissas
            d = b""
            for g in range(0, samples, 4):
                d += struct.pack(e + "HHHHH", 0x1111, 1, 2, 3, 4)
        while len(d) % 4:
            d += b"\0"
        s = seg2_strings(e, ["CHANNEL_NUMBER %d" % (i + 1), "SAMPLE_INTERVAL 0.001",
                             "RECEIVER_LOCATION %d" % (10 * i), "SOURCE_LOCATION 0"])
        count = samples if fmt != 3 else (samples + 3) // 4 * 4
        h = struct.pack(e + "HHII", 0x4422, 32 + len(s), len(d), count) + bytes([fmt])
        h += b"\0" * (32 - len(h))
        f += h + s + d
    return bytes(f)


def segy_files():
    import warnings
    warnings.simplefilter("ignore")
    try:
        import numpy as np
        import segyio
    except ImportError:
        print("python3-segyio missing: no SEG-Y seeds", file=sys.stderr)
        return
    import tempfile
    for fmt, name in ((1, "ibm"), (5, "ieee"), (3, "int16"), (2, "int32"), (8, "int8")):
        for endian in ("big", "little"):
            spec = segyio.spec()
            spec.format = fmt
            spec.samples = list(range(16))
            spec.tracecount = 6
            spec.endian = endian
            with tempfile.TemporaryDirectory() as d:
                p = os.path.join(d, "f.sgy")
                with segyio.create(p, spec) as f:
                    for k in range(6):
                        f.header[k] = {segyio.su.fldr: k // 3 + 1, segyio.su.tracf: k % 3 + 1,
                                       segyio.su.cdp: k + 10, segyio.su.offset: 25 * k,
                                       segyio.su.scalco: -10, segyio.su.sx: 100 * k,
                                       segyio.su.gx: 100 * k + 50, segyio.su.dt: 1000}
                        f.trace[k] = np.arange(16, dtype=np.float32) - k
                    f.bin.update(hdt=1000, format=fmt)
                with open(p, "rb") as f:
                    put("seisconv_segy", "%s_%s.sgy" % (name, endian), f.read())


segy_files()
for big in (False, True):
    put("seisconv_su", "su_%s.su" % ("big" if big else "little"), su_file(6, 20, big))
    for fmt in (1, 2, 3, 4, 5):
        put("seisconv_seg2", "seg2_f%d_%s.sg2" % (fmt, "big" if big else "little"),
            seg2_file(big, fmt, 3, 12))
put("trace_file", "raw.dat", trace_file(8, 16, 0))
put("trace_file", "gathers.dat", trace_file(8, 16, 1, 4))
put("trace_file", "stack.dat", trace_file(3, 24, 2, 1))
put("trace_file", "one_trace.dat", trace_file(1, 4, 0))

for t in ("tremo_deck", "kelda_answers"):
    os.makedirs(os.path.join(here, "corpus", t), exist_ok=True)
for d in (os.path.join(root, "tests", "compare", "decks"), os.path.join(root, "examples"),
          os.path.join(root, "examples", "worked")):
    for n in sorted(os.listdir(d)):
        p = os.path.join(d, n)
        if not os.path.isfile(p) or os.path.getsize(p) > 4096:
            continue
        if ".dck" in n:
            shutil.copy(p, os.path.join(here, "corpus", "tremo_deck", n))
        elif n.endswith(".ans"):
            shutil.copy(p, os.path.join(here, "corpus", "kelda_answers", n))
put("tremo_deck", "snsn.dck", b">>START\n*INPF in.dat\n*SORT\nPTRN 10 4\nPN 1 0 -4 4 1\nSHOT\n"
    b"SN 101 1000 1 0.5 0 1 3 4 3 3\nSNSN <1 4 1> <100 103 1> 1 0 3.25\n*OUTF out.dat\n>>END\n")
put("kelda_answers", "dialogue.ans", b"in.dat\r\nout.dat\n  100 \n120\n1\n\n500\n0.5\n1\n1500\n2000.5\n-1\n")
put("kelda_answers", "bad.ans", b"in.dat\nout.dat\n12x\n1e40\nnan\n-32769\n")
put("qlook_keys", "menus.keys", b"F1 Down Down Enter\nEsc A-x C-Left PgDn 1 2 3 Enter\n")
put("qlook_keys", "snapshot.keys", b"Enter Tab Bksp Space Up Left Right Home End Ins Del F12 F10\n")
