# Shared pieces of the benchmarks: timing of whole commands, best of several
# runs, and ratios.  Sourced by bench_*.sh.

now() { date +%s.%N; }

# best_of N command...: runs the command N times, prints the shortest wall time in seconds.
# BEST_OF_SETUP, when set, is a command run before each timed run, untimed
# (e.g. sync, so that no run pays for writing back the files of the one before).
best_of() {
  local n=$1; shift
  local best="" t0 t1 t
  for ((i = 0; i < n; i++)); do
    if [ -n "${BEST_OF_SETUP:-}" ]; then $BEST_OF_SETUP; fi
    t0=$(now)
    "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
    t1=$(now)
    t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  printf '%.3f\n' "$best"
}

# ratio a b: a / b with two decimals.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", a / b }'; }

# bench_dir: a scratch directory for the benchmark's files (BENCH_DIR to choose one).
bench_dir() {
  local d=${BENCH_DIR:-}
  if [ -z "$d" ]; then d=$(mktemp -d /tmp/seisbench.XXXXXX); fi
  mkdir -p "$d"
  echo "$d"
}

# bench_setup [build]: the set-up every tremo benchmark starts with: `build`
# the release build directory (default build), `work` a scratch directory,
# removed on exit, made the current directory.
bench_setup() {
  build=$(cd "${1:-build}" && pwd)
  work=$(bench_dir)
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}

# deck_on input name cards: name.dck, a tremo deck that reads `input`, runs
# `cards` (printf %b escapes) and writes name.dat.
deck_on() { printf '>>START\n*INPF %s\n%b*OUTF %s.dat\n>>END\n' "$1" "$3" "$2" > "$2.dck"; }

# run_deck name: tremo on name.dck, listing name.lst.
run_deck() { "$build"/bin/tremo "$1.dck" "$1.lst"; }

# same_size input outputs...: each name.dat as long as the input, or a failure.
same_size() {
  local in=$1 f; shift
  for f in "$@"; do
    [ "$(stat -c %s "$f.dat")" -eq "$(stat -c %s "$in")" ] || { echo "$f wrote a short file" >&2; exit 1; }
  done
}

# baseline_build [DIR]: the earlier release build a bench times against, as
# an absolute path: DIR, else BASELINE_BUILD; empty when neither is given.
baseline_build() {
  local d=${1:-${BASELINE_BUILD:-}}
  if [ -n "$d" ]; then (cd "$d" && pwd); fi
}
