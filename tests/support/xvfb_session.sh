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
