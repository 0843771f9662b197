#!/usr/bin/env bash
# qlook's batch band-pass filtering (form f, 31-tap integer operator) of every
# shot of a raw survey, on the headless display, timed against cp of the same
# file in the same run.  The run copies the input first, so cp is its floor.
# Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
cd "$work"

shots=400
"$build"/bin/synth --out raw.dat --shots $shots --channels 96 --samples 2000 --noise 200 >/dev/null

copy_cp() { cp raw.dat cp.dat; }
filter_qlook() {
  QLOOK_DISPLAY=headless QLOOK_KEYS= QLOOK_SNAPSHOT= "$build"/bin/qlook f raw.dat out.dat 10 60 0 1 $shots
}

base=$(best_of 3 copy_cp)
run=$(best_of 3 filter_qlook)
bytes=$(stat -c %s raw.dat)
[ "$(stat -c %s out.dat)" = "$bytes" ] || { echo "filtered file has the wrong size" >&2; exit 1; }
cmp -s raw.dat out.dat && { echo "nothing was filtered" >&2; exit 1; }
printf 'survey: %s bytes (%s shots x 96 channels x 2000 samples)\n' "$bytes" "$shots"
printf 'cp:            %s s\n' "$base"
printf 'qlook filter:  %s s\n' "$run"
printf 'ratio qlook / cp: %s\n' "$(ratio "$run" "$base")"
# The operator alone per trace against its earlier form (bench/qlook_operator_bench.cpp).
"$build"/bin/qlook_operator_bench
