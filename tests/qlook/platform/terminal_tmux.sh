#!/usr/bin/env bash
# qlook's terminal display inside tmux: keys sent as the terminal sends them,
# the screen read back with capture-pane. Exit 77 (skipped) without tmux.
# With QLOOK_EVIDENCE set to a folder, the captures are saved there.
set -uo pipefail
qlook=$1
source "$(dirname "$0")/../../support/tmux_session.sh"

tmux -u -S "$sock" -f /dev/null new-session -d -s q -x 100 -y 30 \
  "env LANG=C.UTF-8 QLOOK_DISPLAY=terminal QLOOK_SNAPSHOT='$dir/term' ASAN_OPTIONS=detect_leaks=0 \
   timeout --foreground 60 '$qlook' 2>'$dir/err.txt'; echo \$? >'$dir/status'; sleep 30" || { echo "SKIP: tmux cannot start"; exit 77; }

wait_for() {
  for _ in $(seq 100); do
    tmux -S "$sock" capture-pane -p -t q | grep -q -- "$1" && return 0
    sleep 0.1
  done
  fail "screen never showed '$1'"
}

wait_for 'QLOOK platform test'
tmux -S "$sock" send-keys -t q Up C-Right F10 M-h a
wait_for 'Keys: 1E D0 DB FF 61'
tmux -S "$sock" capture-pane -p -t q | grep -q '╔═══' || fail "box characters not shown as Unicode"
[ -n "${QLOOK_EVIDENCE:-}" ] && tmux -S "$sock" capture-pane -p -t q >"$QLOOK_EVIDENCE/terminal-text.txt"
tmux -S "$sock" send-keys -t q Enter
wait_for 'GRAPHICS TEST PATTERN'
tmux -S "$sock" capture-pane -p -t q | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]' || fail "no braille picture"
[ -n "${QLOOK_EVIDENCE:-}" ] && tmux -S "$sock" capture-pane -p -t q >"$QLOOK_EVIDENCE/terminal-graphics.txt"
tmux -S "$sock" send-keys -t q Escape
for _ in $(seq 100); do [ -s "$dir/status" ] && break; sleep 0.1; done
[ -s "$dir/status" ] || fail "qlook did not end on Esc"
[ "$(cat "$dir/status")" = 0 ] || fail "qlook ended with status $(cat "$dir/status"): $(cat "$dir/err.txt")"
grep -q '^  Keys: 1E D0 DB FF 61 0D 1B$' "$dir/term-exit.txt" || fail "keys the program saw: $(grep Keys "$dir/term-exit.txt")"
echo "qlook terminal: all checks passed"
