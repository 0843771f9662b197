#!/usr/bin/env bash
# qlook's terminal display at sizes other than 80x25, inside tmux: the text of
# the main menu, a parameter screen and the trace display's labels must read
# as they do at 80x25; below 80x25 the program asks for a larger window and
# goes on where it was once the window is resized. Exit 77 (skipped) without
# tmux or python3.
set -uo pipefail
export LC_ALL=C.UTF-8
qlook=$(realpath "$1")
source "$(dirname "$0")/../../support/tmux_session.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }

# Ten CDPs of four traces, 500 samples at 2 ms: a decaying sine.
python3 - "$dir/line.dat" <<'EOF' || { echo "FAIL: cannot write the test file"; exit 1; }
import math, struct, sys
with open(sys.argv[1], "wb") as f:
    k = 0
    for cdp in range(101, 111):
        for t in range(4):
            h = [0] * 120
            h[0], h[1], h[11], h[13], h[57], h[58], h[91] = 1, 4, cdp, t + 1, 500, 2000, 1 + k // 4
            x = [int(3000 * math.sin(2 * math.pi * i / 25) * math.exp(-i / 300)) for i in range(500)]
            f.write(struct.pack("<120h", *h) + struct.pack("<500h", *x))
            k += 1
EOF

start() {  # columns rows
  tmux -S "$sock" kill-server 2>/dev/null
  rm -f "$dir/out.dat"
  # The server just killed may still hold its socket for a moment.
  local try
  for try in 1 2 3 4 5; do
    tmux -u -S "$sock" -f /dev/null new-session -d -s q -x "$1" -y "$2" \
      "cd '$dir' && env LANG=C.UTF-8 QLOOK_DISPLAY=terminal ASAN_OPTIONS=detect_leaks=0 \
       timeout --foreground 120 '$qlook' 2>'$dir/err.txt'; sleep 60" && return 0
    sleep 0.5
  done
  echo "SKIP: tmux cannot start"
  exit 77
}
screen() { tmux -S "$sock" capture-pane -p -t q; }
wait_for() {
  for _ in $(seq 150); do
    screen | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed '$1'"
}
# The first 80 characters of each row.
left80() { sed 's/^\(.\{80\}\).*/\1/'; }
# The words of a screen, row by row: braille dots and runs of blanks taken
# out, empty rows dropped.
words() {
  LC_ALL=C sed -e 's/\xe2[\xa0-\xa3][\x80-\xbf]/ /g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$'
}
# The main menu, the filter screen and the filter's trace display, saved as
# $1-menu.txt, $1-filter.txt and $1-traces.txt.
walk() {
  wait_for 'COMMAND: ?'
  tmux -S "$sock" send-keys -t q F5
  wait_for 'INPUT DATA FILE'
  tmux -S "$sock" send-keys -t q line.dat Enter out.dat Enter
  wait_for 'COMMAND: ?'
  screen >"$dir/$1-menu.txt"
  tmux -S "$sock" send-keys -t q F1
  wait_for 'F I L T E R'
  screen >"$dir/$1-filter.txt"
  tmux -S "$sock" send-keys -t q F1
  wait_for 'P:Print'
  sleep 0.5
  screen >"$dir/$1-traces.txt"
  tmux -S "$sock" send-keys -t q Escape
  wait_for 'F I L T E R'
}

start 80 25
walk small
grep -q '⣿' "$dir/small-traces.txt" || fail "no braille picture at 80x25"
for size in "120 40" "200 60"; do
  set -- $size
  start "$1" "$2"
  walk big
  # Text screens: the 80x25 screen at the top left, nothing else.
  for s in menu filter; do
    diff <(head -25 "$dir/small-$s.txt" | sed 's/ *$//') <(head -25 "$dir/big-$s.txt" | left80 | sed 's/ *$//') \
      >/dev/null || fail "$s screen at ${1}x$2 differs from 80x25"
    [ -z "$(tail -n +26 "$dir/big-$s.txt" | tr -d ' \n')" ] || fail "$s screen at ${1}x$2: text below row 25"
  done
  # The trace display: the same words on the same rows, each once.
  diff <(words <"$dir/small-traces.txt") <(words <"$dir/big-traces.txt") || fail "trace display labels at ${1}x$2"
  grep -q 'FIL101 ou102at 103' "$dir/big-traces.txt" || fail "labels not written as text at ${1}x$2"
  # A finer picture: more braille cells than at 80x25.
  small=$(LC_ALL=C grep -o $'\xe2[\xa0-\xa3]' "$dir/small-traces.txt" | wc -l)
  big=$(LC_ALL=C grep -o $'\xe2[\xa0-\xa3]' "$dir/big-traces.txt" | wc -l)
  [ "$big" -gt "$small" ] || fail "picture at ${1}x$2 no larger than at 80x25 ($big, $small cells)"
done

# Too small from the start: the request, keys typed meanwhile have no
# effect, and the program goes on once the window is large enough.
start 60 20
wait_for 'at least 80x25'
screen | grep -q 'this one is 60x20' || fail "size not named"
tmux -S "$sock" send-keys -t q F5
sleep 0.5
tmux -S "$sock" resize-window -t q -x 80 -y 25
wait_for 'COMMAND: ?'
diff <(head -25 "$dir/small-menu.txt" | sed 's/ *$//') <(screen | head -25 | sed 's/ *$//') >/dev/null ||
  fail "main menu after growing the window"

# Shrunk in the middle of a screen and grown again: the same screen.
tmux -S "$sock" send-keys -t q F5
wait_for 'INPUT DATA FILE'
tmux -S "$sock" send-keys -t q line.dat Enter out.dat Enter F1
wait_for 'F I L T E R'
tmux -S "$sock" resize-window -t q -x 70 -y 30
wait_for 'this one is 70x30'
tmux -S "$sock" resize-window -t q -x 120 -y 40
wait_for 'F I L T E R'
diff <(head -25 "$dir/small-filter.txt" | sed 's/ *$//') <(screen | head -25 | left80 | sed 's/ *$//') >/dev/null ||
  fail "filter screen after shrinking and growing the window"
[ ! -s "$dir/err.txt" ] || fail "standard error: $(cat "$dir/err.txt")"
echo "qlook terminal sizes: all checks passed"
