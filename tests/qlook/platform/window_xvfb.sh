#!/usr/bin/env bash
# qlook's window display under Xvfb, driven by xdotool. Checks what the
# program itself saw (its exit snapshot), not xdotool's status. Exit 77
# (skipped) when no X server can be started here.
# With QLOOK_EVIDENCE set to a folder, a screenshot of the window is saved there.
set -uo pipefail
qlook=$(realpath "$1")
. "$(dirname "$0")/../../support/xvfb_session.sh"

cd "$dir" || exit 1
QLOOK_DISPLAY=window QLOOK_SNAPSHOT="$dir/win" ASAN_OPTIONS=detect_leaks=0 \
  timeout 150 "$qlook" >"$dir/qlook.log" 2>&1 &
qpid=$!
wid=""
for _ in $(seq 600); do
  wid=$(xdotool search --name '^qlook$' 2>/dev/null | head -1)
  [ -n "$wid" ] && break
  kill -0 "$qpid" 2>/dev/null || fail "qlook ended early: $(cat "$dir/qlook.log")"
  sleep 0.1
done
[ -n "$wid" ] || fail "no qlook window: $(cat "$dir/qlook.log")"
xdotool mousemove --window "$wid" 100 100
xdotool windowfocus --sync "$wid" 2>/dev/null
sleep 0.5
xdotool key --delay 60 Up ctrl+Right F10 alt+h a
if [ -n "${QLOOK_EVIDENCE:-}" ] && command -v xwd >/dev/null; then
  sleep 0.5
  xwd -root -silent >"$QLOOK_EVIDENCE/window-text.xwd"
  xdotool key Return
  sleep 0.8
  xwd -root -silent >"$QLOOK_EVIDENCE/window-graphics.xwd"
  xdotool key Return
fi
sleep 0.3
xdotool key Escape
for _ in $(seq 600); do kill -0 "$qpid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$qpid" 2>/dev/null && fail "qlook did not end on Esc"
wait "$qpid"
rc=$?
qpid=""
[ $rc -eq 0 ] || fail "qlook ended with status $rc: $(cat "$dir/qlook.log")"
keys=$(grep '^  Keys:' "$dir/win-exit.txt")
case "$keys" in
  "  Keys: 1E D0 DB FF 61"*" 1B") ;;
  *) fail "keys the program saw: '$keys'" ;;
esac
# The window uses no sound: nothing about audio devices on standard error.
[ ! -s "$dir/qlook.log" ] || fail "output of the window: $(cat "$dir/qlook.log")"
echo "qlook window: all checks passed"
