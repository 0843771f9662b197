#!/usr/bin/env bash
# qlook's velocity analysis in a window under Xvfb, driven by xdotool: the
# form filled in, a pick made with the keys, the screen written by F12 as a
# snapshot (its titles and list of picks), and the VELF file saved on Esc.
# Exit 77 (skipped) when no X server can be started here.
set -uo pipefail
qlook=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
. "$(dirname "$0")/../../support/xvfb_session.sh"
cd "$dir" || exit 1

python3 "$here/velocity_line.py" "$dir/line.dat" || fail "cannot write the test file"

open_window
xdotool key --delay 80 F8 F5 l i n e period d a t Return v period t x t Return \
  F3 5 Return 5 Return 1 5 0 0 Return 3 0 0 0 Return 5 0 Return Return 5 0 Return F4
sleep 2
xdotool key --delay 80 j 4 0 0 Return 2 0 0 0 Return Insert F12 Escape Escape Escape
window_ended
[ -s win-01.txt ] || fail "no snapshot from F12"
grep -q '^mode 0x10 graphics' win-01.txt || fail "the snapshot is no graphics screen: $(head -1 win-01.txt)"
grep -q '^VELOCITY ANALYSIS  CDP 101-105  VELF CDP 103  LOCATION 1 OF 1' win-01.txt || fail "title"
grep -q '^ *GATHER *SEMBLANCE *MOVEOUT *TIME  VNMO   VINT' win-01.txt || fail "panel titles"
grep -q '  400  2000   2000$' win-01.txt || fail "the pick in the list"
grep -q '^VELF 103 400 2000$' v.txt || fail "VELF file: $(cat v.txt)"
echo "qlook velocity analysis in a window: all checks passed"
