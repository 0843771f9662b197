#!/usr/bin/env bash
# qlook's velocity analysis in a window under Xvfb, driven by xdotool: the
# form filled in, a pick made with the keys, the screen written by F12 as a
# snapshot (its titles and list of picks), and the VELF file saved on Esc.
# Exit 77 (skipped) when no X server can be started here.
set -uo pipefail
qlook=$(realpath "$1")
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
. "$(dirname "$0")/../../support/xvfb_session.sh"
cd "$dir" || exit 1

# CDPs 101 to 105 of 12 traces (offsets 100 to 1200 m), 500 samples at 2 ms:
# one reflector at 400 ms with a stacking velocity of 2000 m/s.
python3 - "$dir/line.dat" <<'PY' || fail "cannot write the test file"
import math, struct, sys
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
PY

QLOOK_DISPLAY=window QLOOK_SNAPSHOT="$dir/win" ASAN_OPTIONS=detect_leaks=0 \
  timeout 150 "$qlook" >"$dir/out.txt" 2>"$dir/err.txt" &
qpid=$!
wid=""
for _ in $(seq 600); do
  wid=$(xdotool search --onlyvisible --name '^qlook$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  kill -0 "$qpid" 2>/dev/null || fail "qlook ended early: $(cat "$dir/err.txt")"
  sleep 0.1
done
[ -n "$wid" ] || fail "no qlook window: $(cat "$dir/err.txt")"
for _ in $(seq 50); do
  xdotool mousemove --window "$wid" 100 100 2>/dev/null
  xdotool windowfocus --sync "$wid" 2>/dev/null
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] && break
  sleep 0.1
done
[ "$(xdotool getwindowfocus 2>/dev/null)" = "$wid" ] || fail "the window never had the focus"
sleep 0.5
xdotool key --delay 80 F8 F5 l i n e period d a t Return v period t x t Return \
  F3 5 Return 5 Return 1 5 0 0 Return 3 0 0 0 Return 5 0 Return Return 5 0 Return F4
sleep 2
xdotool key --delay 80 j 4 0 0 Return 2 0 0 0 Return Insert F12 Escape Escape Escape
for _ in $(seq 600); do kill -0 "$qpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$qpid" 2>/dev/null && fail "qlook did not end"
wait "$qpid"
rc=$?
qpid=""
[ $rc -eq 0 ] || fail "qlook ended with status $rc: $(cat "$dir/err.txt")"
[ ! -s "$dir/err.txt" ] || fail "standard error of the window: $(cat "$dir/err.txt")"
[ -s win-01.txt ] || fail "no snapshot from F12"
grep -q '^mode 0x10 graphics' win-01.txt || fail "the snapshot is no graphics screen: $(head -1 win-01.txt)"
grep -q '^VELOCITY ANALYSIS  CDP 101-105  VELF CDP 103  LOCATION 1 OF 1' win-01.txt || fail "title"
grep -q '^ *GATHER *SEMBLANCE *MOVEOUT *TIME  VNMO   VINT' win-01.txt || fail "panel titles"
grep -q '  400  2000   2000$' win-01.txt || fail "the pick in the list"
grep -q '^VELF 103 400 2000$' v.txt || fail "VELF file: $(cat v.txt)"
echo "qlook velocity analysis in a window: all checks passed"
