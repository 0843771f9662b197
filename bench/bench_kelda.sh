#!/usr/bin/env bash
# kelda: 20 trial velocities over 100 CDPs of 48 traces of 1000 samples, no
# stack, timed against reading the same input file once in the same run, on
# one thread and on two (SEIS_THREADS).  Argument: the release build
# directory; BASE_BUILD names another build whose kelda is timed beside it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
base_build=""
if [ -n "${BASE_BUILD:-}" ]; then base_build=$(cd "$BASE_BUILD" && pwd); fi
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
# The moveout kernel per trace against its earlier form (bench/moveout_bench.cpp).
"$build"/bin/moveout_bench
