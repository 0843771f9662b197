# Sourced by the tests that run a program inside a tmux server of their own:
# skips the test (exit 77) without tmux, makes the temporary folder $dir
# holding the server's socket $sock, removes both at exit, and gives
# fail MESSAGE, which prints the screen of session q and exits 1.
command -v tmux >/dev/null || { echo "SKIP: tmux missing"; exit 77; }
dir=$(mktemp -d)
sock="$dir/tmux.sock"
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null
  rm -rf "$dir"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; tmux -S "$sock" capture-pane -p -t q 2>/dev/null; exit 1; }
