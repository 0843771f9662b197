#!/usr/bin/env bash
# qlook's velocity analysis in the terminal display at 120x40, inside tmux:
# the screen's words read as at 80x25 (titles, velocity axis, the list of
# picks with its interval velocity), the panels are drawn in braille dots,
# a pick made with the keys appears in the list and, after Esc, in the VELF
# file.  Exit 77 (skipped) without tmux or python3.
set -uo pipefail
export LC_ALL=C.UTF-8
qlook=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$(dirname "$0")/../../support/tmux_session.sh"
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }

python3 "$here/velocity_line.py" "$dir/line.dat" || { echo "FAIL: cannot write the test file"; exit 1; }

start() {  # columns rows
  tmux -S "$sock" kill-server 2>/dev/null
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
  for _ in $(seq 200); do
    screen | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed '$1'"
}
keys() { tmux -S "$sock" send-keys -t q "$@"; }
# The words of a screen, row by row: braille dots and runs of blanks taken
# out, empty rows dropped.
words() {
  LC_ALL=C sed -e 's/\xe2[\xa0-\xa3][\x80-\xbf]/ /g' -e 's/  */ /g' -e 's/^ //' -e 's/ $//' | grep -v '^$'
}
# The form filled in, the screen opened, a pick at 400 ms and 2000 m/s;
# the screen saved as $1.txt, then Esc saves the file.
walk() {
  rm -f "$dir/v.txt"
  wait_for 'COMMAND: ?'
  keys F8
  wait_for 'V E L O C I T Y'
  keys F5
  wait_for 'VELF FILE'
  keys line.dat Enter v.txt Enter
  wait_for 'V E L O C I T Y'
  keys F3 5 Enter 5 Enter 1500 Enter 3000 Enter 50 Enter Enter 50 Enter F4
  wait_for 'LOCATION 1 OF 1'
  keys J 400 Enter 2000 Enter IC
  wait_for 'PICKS 1'
  sleep 0.5
  screen >"$dir/$1.txt"
  keys Escape
  wait_for 'V E L O C I T Y'
  grep -q '^VELF 103 400 2000$' "$dir/v.txt" || fail "VELF file at $1: $(cat "$dir/v.txt")"
}

start 80 25
walk small
start 120 40
walk big
for w in 'GATHER SEMBLANCE MOVEOUT TIME VNMO VINT' '1500 2250 3000' '400 2000 2000' \
  'CURSOR 400 ms 2000' 'Ins:Add Del:Del C:Clear A:Auto R:Repeat'; do
  words <"$dir/big.txt" | grep -q -- "$w" || fail "'$w' not on the screen at 120x40"
done
# The same words on the same rows as at 80x25, each once.
diff <(words <"$dir/small.txt") <(words <"$dir/big.txt") || fail "the screen's words at 120x40 differ from 80x25"
# The panels in braille, finer than at 80x25.
small=$(LC_ALL=C grep -o $'\xe2[\xa0-\xa3]' "$dir/small.txt" | wc -l)
big=$(LC_ALL=C grep -o $'\xe2[\xa0-\xa3]' "$dir/big.txt" | wc -l)
[ "$big" -gt "$small" ] || fail "picture at 120x40 no larger than at 80x25 ($big, $small cells)"
[ ! -s "$dir/err.txt" ] || fail "standard error: $(cat "$dir/err.txt")"
echo "qlook velocity analysis in the terminal: all checks passed"
