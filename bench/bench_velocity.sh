#!/usr/bin/env bash
# qlook's velocity analysis on 48-CDP x 60-trace x 1,000-sample supergathers
# (bench/velocity_bench.cpp): the time per redraw of the screen over scripted
# runs of keys on the headless display (picks added and deleted, the next
# location after picking and at once), against the time to read the
# supergather from disk, and the kernels alone.  The next location is read
# and computed ahead on every thread while the user picks; a key that comes
# before that is done waits for the rest of it.
# Arguments: the release build directory, and optionally an earlier build
# (or BASELINE_BUILD): the two are then run in turn three times and the
# medians of their "next location at once" and spectrum figures compared.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
baseline=$(baseline_build "${2:-}")
work=$(bench_dir)
trap 'rm -rf "$work"' EXIT
"$build"/bin/velocity_bench "$work/supergather.dat" | tee "$work/first.txt"
[ -n "$baseline" ] || exit 0

# figure FILE PATTERN: the number of ms after PATTERN in FILE.
figure() { sed -n "s/.*$2 \([0-9.]*\) ms.*/\1/p" "$1" | head -1; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
at_once='next location at once (PgDn PgDn, per key)'
spectrum='spectrum of a location ([0-9]* velocities)'
ours=() theirs=() ours_s=() theirs_s=()
for k in 1 2 3; do
  "$build"/bin/velocity_bench "$work/supergather.dat" > "$work/a.txt"
  "$baseline"/bin/velocity_bench "$work/supergather.dat" > "$work/b.txt"
  ours+=("$(figure "$work/a.txt" "$at_once")"); theirs+=("$(figure "$work/b.txt" "$at_once")")
  ours_s+=("$(figure "$work/a.txt" "$spectrum")"); theirs_s+=("$(figure "$work/b.txt" "$spectrum")")
done
a=$(median "${ours[@]}") b=$(median "${theirs[@]}")
printf 'next location at once, medians of 3: %s ms, earlier build %s ms, ratio %s (target <= 100 ms)\n' \
    "$a" "$b" "$(ratio "$a" "$b")"
a=$(median "${ours_s[@]}") b=$(median "${theirs_s[@]}")
printf 'spectrum of a location, medians of 3: %s ms, earlier build %s ms, ratio %s\n' \
    "$a" "$b" "$(ratio "$a" "$b")"
