#!/usr/bin/env bash
# kelda: 20 trial velocities over 100 CDPs of 48 traces of 1000 samples, no
# stack, timed against reading the same input file once in the same run, on
# one thread and on two (SEIS_THREADS).  Then, given an earlier build, kelda
# without stack on the S-sized job (12,000 traces of 1,000 samples, 27 MB,
# 5 velocities) against that build: runs of the two in turn, the median of
# the pairs' ratios (target <= 0.7), with the output on disk (synced) and in
# memory (tmpfs), the two outputs compared byte for byte.
# Arguments: the release build directory, and optionally the earlier build
# (or BASELINE_BUILD; BASE_BUILD also times the 20-velocity scan beside it).
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
base_build=""
if [ -n "${BASE_BUILD:-}" ]; then base_build=$(cd "$BASE_BUILD" && pwd); fi
baseline=$(baseline_build "${2:-${BASELINE_BUILD:-$base_build}}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/kelda_gathers gathers.dat 100 48 1000 2000

answers=$'gathers.dat\nscan.dat\n\n\n\n\n\n\n'
for v in $(seq 1500 100 3400); do answers+="$v"$'\n'; done

read_once() { cat gathers.dat > /dev/null; }
scan() { printf '%s' "$answers" | "$build"/bin/kelda > /dev/null; }
scan_threads() { printf '%s' "$answers" | SEIS_THREADS=$1 "$build"/bin/kelda > /dev/null; }

base=$(best_of 3 read_once)
run=$(best_of 3 scan)
one=$(best_of 3 scan_threads 1)
two=$(best_of 3 scan_threads 2)
traces=$(( $(stat -c %s scan.dat) / (240 + 2 * 1000) ))
if [ "$traces" -ne $(( 20 * (4800 + 1) )) ]; then
  echo "unexpected output: $traces traces" >&2
  exit 1
fi
bytes=$(stat -c %s gathers.dat)
printf 'kelda scan, 20 velocities x 100 CDPs x 48 traces x 1000 samples: %.3f s\n' "$run"
printf 'reading the input once (cat, %s bytes): %.4f s\n' "$bytes" "$base"
awk -v r="$run" -v b="$base" 'BEGIN { printf "ratio scan / read: %.0f\n", r / b }'
printf 'kelda scan on 1 thread: %.3f s, on 2 threads: %.3f s, ratio 1 / 2: %s\n' "$one" "$two" \
    "$(ratio "$one" "$two")"
if [ -n "$base_build" ]; then
  base_scan() { printf '%s' "$answers" | "$base_build"/bin/kelda > /dev/null; }
  earlier=$(best_of 3 base_scan)
  printf 'kelda scan of %s: %.3f s, ratio this build / it: %s\n' "$base_build" "$earlier" \
      "$(ratio "$run" "$earlier")"
fi

# seconds command...: the wall time of one run.
seconds() {
  local t0 t1
  t0=$(now)
  "$@" >/dev/null 2>&1 || { echo "benchmark command failed: $*" >&2; return 1; }
  t1=$(now)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# paired N dir: kelda of this build and of the baseline in turn, N pairs,
# output in dir; prints the medians "this earlier ratio" (the ratio the
# median of the pairs' ratios).
paired() {
  local n=$1 dir=$2 a b
  local -a ratios=() as=() bs=()
  for ((k = 0; k < n; k++)); do
    sync
    a=$(seconds small_job "$build" "$dir")
    sync
    b=$(seconds small_job "$baseline" "$dir")
    as+=("$a"); bs+=("$b"); ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { print a / b }')")
  done
  printf '%s %s %s\n' "$(median "${as[@]}")" "$(median "${bs[@]}")" "$(median "${ratios[@]}")"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

if [ -n "$baseline" ]; then
  "$build"/bin/kelda_gathers small.dat 250 48 1000 2000
  small_answers=$'small.dat\nsmall_out.dat\n\n\n\n\n\n0\n'
  for v in $(seq 1500 400 3100); do small_answers+="$v"$'\n'; done
  # small_job BUILD DIR: kelda of BUILD on the S-sized job, its output in DIR.
  small_job() {
    printf '%s' "${small_answers/small_out.dat/$2/small_out.dat}" | "$1"/bin/kelda > /dev/null
  }
  mem=""
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then mem=$(mktemp -d /dev/shm/keldaXXXXXX); fi
  trap 'rm -rf "$work" ${mem:+"$mem"}' EXIT
  small_job "$build" "$work" && mv small_out.dat ours.dat
  small_job "$baseline" "$work"
  cmp -s ours.dat small_out.dat || { echo "the earlier kelda writes other bytes" >&2; exit 1; }
  read -r a b r < <(paired 7 "$work")
  printf 'kelda without stack, 12,000 traces x 1000 samples, 5 velocities, on disk: %.3f s, ' "$a"
  printf 'earlier build %.3f s, ratio (median of 7 pairs): %.2f (target <= 0.7)\n' "$b" "$r"
  if [ -n "$mem" ]; then
    read -r a b r < <(paired 7 "$mem")
    printf 'the same in memory (tmpfs): %.3f s, earlier build %.3f s, ratio: %.2f\n' "$a" "$b" "$r"
  fi
fi
# The moveout kernel per trace against its earlier form (bench/moveout_bench.cpp).
"$build"/bin/moveout_bench
