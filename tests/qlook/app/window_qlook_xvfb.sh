#!/usr/bin/env bash
# qlook itself in a window under Xvfb, driven by xdotool: the static edit's
# marks and its cursor with colours off, the help pager's first page, and a
# start with nothing on standard error (no sound system is touched). F12
# writes the program's screen as a snapshot (QLOOK_SNAPSHOT). Exit 77
# (skipped) when no X server can be started here.
set -uo pipefail
qlook=$(realpath "$1")
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
. "$(dirname "$0")/../../support/xvfb_session.sh"
cd "$dir" || exit 1

# Three CDPs of four traces, 400 samples at 1 ms.
python3 - "$dir/in.dat" <<'EOF' || fail "cannot write the test file"
import struct, sys
with open(sys.argv[1], "wb") as f:
    for k in range(12):
        h = [0] * 120
        h[0], h[1], h[11], h[13], h[57], h[58], h[91] = 1, 4, 1 + k // 4, 1 + k % 4, 400, 1000, 1
        x = [(i * 37 + k * 101) % 201 - 100 for i in range(400)]
        f.write(struct.pack("<120h", *h) + struct.pack("<400h", *x))
EOF

# Runs qlook in a window with the given arguments and sends the keys; waits
# for the program to end.
run() {
  local keys=$1
  shift
  open_window "$@"
  # shellcheck disable=SC2086
  xdotool key --delay 80 $keys
  window_ended
}

# The static edit: a snapshot with the cursor alone (trace 0, row 30), then
# trace 2 marked at row 50 and trace 5 at row 40, the cursor moved on to
# trace 9 at row 40, and a second snapshot.
run "F5 F12 Right Right Down Down F1 Right Right Right Up F1 Right Right Right Right F12 Escape Escape" e in.dat out.dat
[ -s win-01.txt ] && [ -s win-02.txt ] || fail "no snapshots from F12"
python3 - win-01.txt win-02.txt <<'EOF' || fail "marks or cursor"
import sys
def pixels(name):
    rows = open(name).read().split("\n")
    return rows[rows.index("pixels:") + 1:]
before, after = pixels(sys.argv[1]), pixels(sys.argv[2])
lit = lambda s, x, y: s[y][x] != "."
col = lambda c: 28 + 12 * c
bad = []
# Each mark: a square of 11 pixels round its point, inverting what it covers.
for mx, my in ((col(2), 50), (col(5), 40)):
    for d in range(-5, 6):
        for x, y in ((mx + d, my - 5), (mx + d, my + 5), (mx - 5, my + d), (mx + 5, my + d)):
            if lit(before, x, y) == lit(after, x, y): bad.append(("mark", x, y))
# The cursor cross at trace 9, row 40, inverts what it covers.
for d in range(-25, 26):
    for x, y in ((col(9) + d, 40), (col(9), 40 + d)):
        if (x, y) != (col(9), 40) and lit(before, x, y) == lit(after, x, y): bad.append(("cross", x, y))
if bad:
    print(bad[:10])
    sys.exit(1)
EOF
rm -f win-*.txt win-*.png

# The help pager from the filter menu: its first page starts with the help
# file's first line and holds 24 lines.
run "F5 i n period d a t Return o u t period d a t Return F1 alt+h F12 Escape Escape Escape Escape"
[ -s win-01.txt ] || fail "no snapshot of the help pager"
hlp=$(dirname "$qlook")/QLOOK.HLP
diff <(sed -n '3,26p' win-01.txt | sed 's/ *$//') <(head -24 "$hlp" | tr -d '\r' | sed 's/ *$//') ||
  fail "help pager's first page"
[ "$(sed -n 27p win-01.txt)" = "--------More <any key>,  stop<ESC>  --------" ] || fail "More line: $(sed -n 27p win-01.txt)"
echo "qlook in a window: all checks passed"
