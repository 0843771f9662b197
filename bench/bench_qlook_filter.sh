#!/usr/bin/env bash
# qlook's batch band-pass filtering (form f, 31-tap integer operator) of every
# shot of a raw survey, on the headless display, timed against cp of the same
# file in the same run.  The run copies the input first, so cp is its floor.
# Arguments: the release build directory, and optionally an earlier release
# build (or BASELINE_BUILD) whose qlook is timed on the same file for the
# ratio of the two.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
baseline=$(baseline_build "${2:-}")
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

shots=400
"$build"/bin/synth --out raw.dat --shots $shots --channels 96 --samples 2000 --noise 200 >/dev/null

copy_cp() { cp raw.dat cp.dat; }
filter_with() {
  QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= "$1"/bin/qlook f raw.dat out.dat 10 60 0 1 $shots
}
filter_qlook() { filter_with "$build"; }
filter_one_thread() { SEIS_THREADS=1 filter_with "$build"; }
filter_baseline() { filter_with "$baseline"; }

base=$(best_of 3 copy_cp)
run=$(best_of 3 filter_qlook)
one=$(best_of 3 filter_one_thread)
bytes=$(stat -c %s raw.dat)
[ "$(stat -c %s out.dat)" = "$bytes" ] || { echo "filtered file has the wrong size" >&2; exit 1; }
cmp -s raw.dat out.dat && { echo "nothing was filtered" >&2; exit 1; }
printf 'survey: %s bytes (%s shots x 96 channels x 2000 samples)\n' "$bytes" "$shots"
printf 'cp:            %s s\n' "$base"
printf 'qlook filter:  %s s\n' "$run"
printf 'qlook filter, one thread:  %s s\n' "$one"
printf 'ratio qlook / cp: %s\n' "$(ratio "$run" "$base")"
printf 'ratio one thread / all threads: %s\n' "$(ratio "$one" "$run")"
if [ -n "$baseline" ]; then
  cp out.dat ours.dat
  earlier=$(best_of 3 filter_baseline)
  cmp -s ours.dat out.dat || { echo "the earlier build filters differently" >&2; exit 1; }
  printf 'earlier qlook filter: %s s\n' "$earlier"
  printf 'ratio qlook / earlier qlook: %s\n' "$(ratio "$run" "$earlier")"
fi
# The operator alone per trace against its earlier form (bench/qlook_operator_bench.cpp).
"$build"/bin/qlook_operator_bench
