#!/usr/bin/env bash
# kelda: 20 trial velocities over 100 CDPs of 48 traces of 1000 samples, no
# stack, timed against reading the same input file once in the same run.
# Argument: the release build directory.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$build"/bin/kelda_gathers gathers.dat 100 48 1000 2000

answers=$'gathers.dat\nscan.dat\n\n\n\n\n\n\n'
for v in $(seq 1500 100 3400); do answers+="$v"$'\n'; done

read_once() { cat gathers.dat > /dev/null; }
scan() { printf '%s' "$answers" | "$build"/bin/kelda > /dev/null; }

base=$(best_of 3 read_once)
run=$(best_of 3 scan)
traces=$(( $(stat -c %s scan.dat) / (240 + 2 * 1000) ))
if [ "$traces" -ne $(( 20 * (4800 + 1) )) ]; then
  echo "unexpected output: $traces traces" >&2
  exit 1
fi
bytes=$(stat -c %s gathers.dat)
printf 'kelda scan, 20 velocities x 100 CDPs x 48 traces x 1000 samples: %.3f s\n' "$run"
printf 'reading the input once (cat, %s bytes): %.4f s\n' "$bytes" "$base"
awk -v r="$run" -v b="$base" 'BEGIN { printf "ratio scan / read: %.0f\n", r / b }'
# The moveout kernel per trace against its earlier form (bench/moveout_bench.cpp).
"$build"/bin/moveout_bench
