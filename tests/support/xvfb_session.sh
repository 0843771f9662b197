# Sourced by the window tests: a private X server for one test, and its
# clean-up.  Sets dir (a scratch folder), DISPLAY, and the pids xpid and qpid
# (the caller's qlook) that the clean-up stops.  Exits 77 (skipped) when no
# X server can be started here.
command -v Xvfb >/dev/null && command -v xdotool >/dev/null || { echo "SKIP: Xvfb or xdotool missing"; exit 77; }
dir=$(mktemp -d)
xpid=""
qpid=""
cleanup() {
  [ -n "$qpid" ] && kill "$qpid" 2>/dev/null
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The server picks a free display number itself and writes it once it takes
# connections.  It never resets between clients (a reset refuses the next
# connection for a moment) and repeats no key however late its release
# arrives on a loaded machine.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset -ardelay 30000 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
xpid=$!
n=""
for _ in $(seq 300); do n=$(head -1 "$dir/display" 2>/dev/null); [ -n "$n" ] && break; sleep 0.1; done
[ -n "$n" ] || { echo "SKIP: Xvfb did not start"; cat "$dir/xvfb.log"; exit 77; }
export DISPLAY=:$n
# The server answers requests before any window is opened.
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
xdotool getdisplaygeometry >/dev/null 2>&1 || { echo "SKIP: Xvfb does not answer"; exit 77; }
# A failure to reach the server must say so, not fall back to another driver.
export SDL_VIDEODRIVER=x11

# open_window ARGS...: qlook ($qlook) on the window display with ARGS, its
# standard output and error in $dir/out.txt and $dir/err.txt and its F12
# snapshots under $dir/win; returns once its window is shown and has the
# input focus (keys go to the window that has it), its id in wid.
open_window() {
  QLOOK_DISPLAY=window QLOOK_SNAPSHOT="$dir/win" ASAN_OPTIONS=detect_leaks=0 \
    timeout 150 "$qlook" "$@" >"$dir/out.txt" 2>"$dir/err.txt" &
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
}

# window_ended: waits for the qlook of open_window to end by itself; fails
# unless it ended with status 0 and nothing on standard error.
window_ended() {
  for _ in $(seq 600); do kill -0 "$qpid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$qpid" 2>/dev/null && fail "qlook did not end"
  wait "$qpid"
  local rc=$?
  qpid=""
  [ $rc -eq 0 ] || fail "qlook ended with status $rc: $(cat "$dir/err.txt")"
  [ ! -s "$dir/err.txt" ] || fail "standard error of the window: $(cat "$dir/err.txt")"
}
